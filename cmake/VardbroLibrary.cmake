# vardbro_library(<name> DEPS <libs...>)
#
# One library per source folder: every *.cc below the folder except the
# *_test.cc files, which become one gtest executable beside it, the fuzz/
# folders, whose targets vardbro_fuzz_target declares, and the folders below
# with a CMakeLists.txt of their own, which are libraries of their own.
# Headers are included from src/ ("host/registry/registry_store.h").
function(vardbro_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER all_sources EXCLUDE REGEX "/fuzz/")
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested_list ${nested_lists})
    get_filename_component(nested_folder ${nested_list} DIRECTORY)
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" nested_pattern "${nested_folder}")
    list(FILTER all_sources EXCLUDE REGEX "^${nested_pattern}/")
  endforeach()
  set(sources ${all_sources})
  set(tests ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cc$")
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")

  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})

  if(tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS} vardbro_testing
                          GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "TZ=Europe/Stockholm")
  endif()
endfunction()
