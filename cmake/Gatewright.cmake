# gatewright_library(<sub> [deps...]): the static library gw_<sub> from every .cpp below
# src/<sub>/ (main.cpp files are programs, not library code).
function(gatewright_library sub)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(gw_${sub} STATIC ${sources})
  target_link_libraries(gw_${sub} PUBLIC ${ARGN})
endfunction()

# gatewright_tests(<sub> [deps...] [EXCLUDE <test>...]): one test program per
# tests/<sub>/*_test.cpp but the excluded ones; the other .cpp files of the folder are
# fixtures shared by those programs.
function(gatewright_tests sub)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  set(deps ${arg_UNPARSED_ARGUMENTS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${excluded}.cpp)
  endforeach()
  file(GLOB fixtures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB all_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(REMOVE_ITEM fixtures ${all_tests})
  if(fixtures)
    add_library(${sub}_test_fixtures STATIC ${fixtures})
    target_link_libraries(${sub}_test_fixtures PUBLIC gw_${sub} gw_test_support GTest::gtest
                          GTest::gmock ${deps})
    set(fixture_lib ${sub}_test_fixtures)
  endif()
  foreach(test IN LISTS tests)
    get_filename_component(name ${test} NAME_WE)
    add_executable(${name} ${test})
    target_link_libraries(${name} PRIVATE ${fixture_lib} gw_${sub} gw_test_support ${deps}
                          GTest::gtest_main GTest::gmock)
    # Every table names its rows (a name generator); the printed parameter stays out of
    # the test's name, where a row without a printer would show its bytes.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
