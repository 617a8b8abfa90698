# vardbro_fuzz_target(<name> SOURCES <files...> DEPS <libs...> CORPUS <seed directory>)
#
# A fuzz target is a source that defines LLVMFuzzerTestOneInput. Normally it is
# linked with a small replay main, and ctest runs it over its seed corpus, so
# the target keeps building and its seeds keep passing under the sanitizers.
# With VARDBRO_LIBFUZZER (clang; scripts/fuzz) it is linked with libFuzzer's
# driver instead, and every library is built with coverage for the fuzzer.
# Either way the program lands in <build>/fuzz-targets/, beside a file
# <name>.corpus that names its seed directory.
option(VARDBRO_LIBFUZZER "Link fuzz targets with libFuzzer (clang only)" OFF)
if(VARDBRO_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(vardbro_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-targets)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets/${name}.corpus "${ARG_CORPUS}\n")
  if(VARDBRO_LIBFUZZER)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cc)
    add_test(NAME ${name}_seed_corpus COMMAND ${name} ${ARG_CORPUS})
  endif()
endfunction()
