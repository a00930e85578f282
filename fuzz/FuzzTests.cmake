# The bounded fuzz run as a ctest test, when clang is there to build it.
find_program(KU_CLANGXX NAMES clang++ clang++-14)
# Not in the sanitizer build: the fuzzer has its own sanitizers, and one bounded run is enough.
if(KU_CLANGXX AND NOT KU_SANITIZE)
  add_test(NAME files_fuzz
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/fuzz
            -DCLANG=${KU_CLANGXX} -DSECONDS=20 -P ${PROJECT_SOURCE_DIR}/fuzz/RunFuzz.cmake)
  set_tests_properties(files_fuzz PROPERTIES TIMEOUT 400)
  # The viewer's configuration and saved-directory files, in a build folder of its own.
  add_test(NAME viewer_files_fuzz
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/fuzz_viewer
            -DCLANG=${KU_CLANGXX} -DSECONDS=20 -DTARGET=viewer_files_fuzz -DSEEDS=viewer_seeds -DMAX_LEN=4096
            -P ${PROJECT_SOURCE_DIR}/fuzz/RunFuzz.cmake)
  set_tests_properties(viewer_files_fuzz PROPERTIES TIMEOUT 400)
endif()
