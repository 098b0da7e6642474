# What `cmake --install` lays out and what CPack packs: the program with everything it
# loads from beside itself in lib/gatewright/ (it finds them through /proc/self/exe, which
# names the real file, not the link), bin/gatewright a relative link to it, the manual
# page, the desktop entry, the bash completion and the package's documents.
# Included at the end of the top-level list, when every target is declared.
set(GATEWRIGHT_INSTALL_DIR lib/gatewright)

install(TARGETS gatewright RUNTIME DESTINATION ${GATEWRIGHT_INSTALL_DIR})
get_property(gatewright_catalogs GLOBAL PROPERTY GATEWRIGHT_CATALOGS)
install(FILES ${gatewright_catalogs} DESTINATION ${GATEWRIGHT_INSTALL_DIR})
# Modules the program loads at run time, when this build makes them: the satellite
# resource modules and the window module.
foreach(module IN ITEMS DEUgwrt gatewright-window)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${GATEWRIGHT_INSTALL_DIR})
  endif()
endforeach()
install(CODE [[
  set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  file(MAKE_DIRECTORY "${bin}")
  file(CREATE_LINK ../lib/gatewright/gatewright "${bin}/gatewright" SYMBOLIC)
  message(STATUS "Installing: ${bin}/gatewright -> ../lib/gatewright/gatewright")
]])

# Debian wants manual pages and changelogs compressed, without a time stamp in the header.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(data ${PROJECT_SOURCE_DIR}/data)
set(packed ${CMAKE_BINARY_DIR}/packed)
foreach(file IN ITEMS gatewright.1 changelog)
  add_custom_command(OUTPUT ${packed}/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packed}
    COMMAND ${GZIP_PROGRAM} -9n -c ${data}/${file} > ${packed}/${file}.gz
    DEPENDS ${data}/${file}
    COMMENT "Compressing ${file}")
endforeach()
add_custom_target(gatewright_packed_docs ALL
  DEPENDS ${packed}/gatewright.1.gz ${packed}/changelog.gz)

install(FILES ${packed}/gatewright.1.gz DESTINATION share/man/man1)
install(FILES ${data}/gatewright.desktop DESTINATION share/applications)
install(FILES ${data}/bash-completion/gatewright
        DESTINATION share/bash-completion/completions)
install(FILES ${data}/copyright ${packed}/changelog.gz DESTINATION share/doc/gatewright)

# The Debian package: `cpack` in the build folder (scripts/package.sh also checks it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gatewright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Gatewright developers <developers@gatewright.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "gateway configuration and enrolment tool of the management agent")
set(CPACK_PACKAGE_DESCRIPTION
    "Gatewright requests the management agent's client certificate from its\n\
core server, tests the connection through the gateway (once, or as a\n\
multi-threaded load test) and edits the gateway settings the agent uses.\n\
It works from a window or from the command line and records everything it\n\
does in a trace log.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
