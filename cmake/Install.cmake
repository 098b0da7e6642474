# What `cmake --install` lays out and what CPack packs, in two components that become the
# two Debian packages: "gatewright", the program with everything it loads from beside
# itself in lib/gatewright/ (it finds them through /proc/self/exe, which names the real
# file, not the link), bin/gatewright a relative link to it, the manual page, the
# completions, the renewal units and the trace log folder; and "window", the window module
# with the desktop entry and icon, the only part that needs Qt.
# Included at the end of the top-level list, when every target is declared.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME gatewright)
set(data ${PROJECT_SOURCE_DIR}/data)

install(TARGETS gatewright RUNTIME DESTINATION ${GATEWRIGHT_INSTALL_DIR})
get_property(gatewright_catalogs GLOBAL PROPERTY GATEWRIGHT_CATALOGS)
install(FILES ${gatewright_catalogs} DESTINATION ${GATEWRIGHT_INSTALL_DIR})
install(TARGETS DEUgwrt LIBRARY DESTINATION ${GATEWRIGHT_INSTALL_DIR})
# The link is made in the build folder and installed as a file, so that the install
# manifest lists it and removing what was installed removes it too.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links)
file(CREATE_LINK ../${GATEWRIGHT_INSTALL_DIR}/gatewright ${CMAKE_BINARY_DIR}/links/gatewright
     SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/links/gatewright DESTINATION bin)

# The trace log folder of the installed program (a folder, so in no manifest). Below
# DESTDIR when one is given, as the package's tree; a user who may not make it is told.
if(GATEWRIGHT_LOG_DIR)
  install(CODE "set(log_dir \"${GATEWRIGHT_LOG_DIR}\")")
  install(CODE [[
    set(log_dir "$ENV{DESTDIR}${log_dir}")
    message(STATUS "Installing: ${log_dir}")
    execute_process(COMMAND mkdir -p -m 0755 "${log_dir}" RESULT_VARIABLE failed
                    ERROR_QUIET)
    if(failed)
      message(WARNING "The trace log folder ${log_dir} could not be made: make it as root "
                      "(mode 0755), or the installed program's log lines are lost.")
    endif()
  ]])
endif()

# Debian wants manual pages and changelogs compressed, without a time stamp in the header.
find_program(GZIP_PROGRAM gzip REQUIRED)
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
install(FILES ${data}/bash-completion/gatewright DESTINATION share/bash-completion/completions)
install(FILES ${data}/zsh-completion/_gatewright DESTINATION share/zsh/vendor-completions)
install(FILES ${data}/fish-completion/gatewright.fish
        DESTINATION share/fish/vendor_completions.d)
# Installed, not enabled: the manual page says how to switch the renewal on.
install(FILES ${data}/systemd/gatewright-renew.service ${data}/systemd/gatewright-renew.timer
        DESTINATION lib/systemd/system)
install(FILES ${data}/copyright ${packed}/changelog.gz DESTINATION share/doc/gatewright)
# The lintian overrides only in the packages (which install by component), not in a
# source install.
install(FILES ${data}/lintian/gatewright DESTINATION share/lintian/overrides
        EXCLUDE_FROM_ALL)

if(TARGET gatewright-window)
  install(TARGETS gatewright-window LIBRARY DESTINATION ${GATEWRIGHT_INSTALL_DIR}
          COMPONENT window)
  install(FILES ${data}/gatewright.desktop DESTINATION share/applications COMPONENT window)
  install(FILES ${data}/gatewright.svg DESTINATION share/icons/hicolor/scalable/apps
          COMPONENT window)
  install(FILES ${data}/copyright ${packed}/changelog.gz
          DESTINATION share/doc/gatewright-window COMPONENT window)
  install(FILES ${data}/lintian/gatewright-window DESTINATION share/lintian/overrides
          COMPONENT window EXCLUDE_FROM_ALL)
endif()

# The Debian packages: `cpack` in the build folder (scripts/package.sh also checks them).
# The tree is installed below DESTDIR with the prefix /usr, so that the log folder in /var
# lands in the package too.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME gatewright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Gatewright developers <developers@gatewright.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GATEWRIGHT_PACKAGE_NAME gatewright)
set(CPACK_DEBIAN_GATEWRIGHT_DESCRIPTION
    "gateway configuration and enrolment tool of the management agent\n\
Gatewright requests the management agent's client certificate from its\n\
core server, tests the connection through the gateway (once, or as a\n\
multi-threaded load test) and edits the gateway settings the agent uses.\n\
It works from the command line and records everything it does in a trace\n\
log; the window comes with the package gatewright-window.")
set(CPACK_DEBIAN_GATEWRIGHT_PACKAGE_SUGGESTS gatewright-window)
# Purging removes the trace log folder with the logs in it.
if(GATEWRIGHT_LOG_DIR)
  configure_file(${data}/debian/postrm.in ${CMAKE_BINARY_DIR}/debian/postrm @ONLY)
  set(CPACK_DEBIAN_GATEWRIGHT_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postrm)
endif()

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME gatewright-window)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "window of the gateway configuration and enrolment tool\n\
The window module of gatewright: a main window with a page to request the\n\
management agent's client certificate and test the gateway connection,\n\
and a page to edit the gateway settings. Started without options,\n\
gatewright opens it when a display can be reached.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "gatewright (= ${PROJECT_VERSION})")
include(CPack)
