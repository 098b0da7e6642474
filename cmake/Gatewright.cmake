# gatewright_library(<sub> [deps...]): the static library gw_<sub> from every .cpp below
# src/<sub>/ (main.cpp files are programs, not library code).
function(gatewright_library sub)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(gw_${sub} STATIC ${sources})
  target_link_libraries(gw_${sub} PUBLIC ${ARGN})
endfunction()

# gatewright_tests(<sub> [deps...] [EXCLUDE <test>...] [LINUX_ONLY <test>...]
#                  [WINDOWS_ONLY <test>...]): one test program per tests/<sub>/*_test.cpp but
# the excluded ones, on Windows but the LINUX_ONLY ones too, on Linux but the WINDOWS_ONLY
# ones; the other .cpp files of the folder are fixtures shared by those programs.
function(gatewright_tests sub)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE;LINUX_ONLY;WINDOWS_ONLY")
  set(deps ${arg_UNPARSED_ARGUMENTS})
  if(WIN32)
    list(APPEND arg_EXCLUDE ${arg_LINUX_ONLY})
  else()
    list(APPEND arg_EXCLUDE ${arg_WINDOWS_ONLY})
  endif()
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
    gatewright_discover_tests(${name})
  endforeach()
endfunction()

# gatewright_discover_tests(<target> [more gtest_discover_tests arguments]): every case of
# a test program as a CTest test. A cross build lists them when CTest runs (through the
# emulator, Wine), so that building needs no Wine.
function(gatewright_discover_tests target)
  set(mode)
  if(CMAKE_CROSSCOMPILING)
    set(mode DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${mode} ${ARGN}
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
