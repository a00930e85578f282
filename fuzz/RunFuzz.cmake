# Builds the fuzz project with clang and runs the fuzzer for a bounded time (CI and ctest).
# -DSOURCE_DIR=<repo> -DWORK_DIR=<build dir> -DCLANG=<clang++> [-DSECONDS=25]
if(NOT SECONDS)
  set(SECONDS 25)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/fuzz -B ${WORK_DIR} -DCMAKE_CXX_COMPILER=${CLANG}
                        -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "cannot configure the fuzz project")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} -j4 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "cannot build the fuzzer")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)
execute_process(COMMAND ${WORK_DIR}/files_fuzz -max_total_time=${SECONDS} -max_len=512 -print_final_stats=1
                        -artifact_prefix=${WORK_DIR}/
                        ${WORK_DIR}/corpus ${SOURCE_DIR}/fuzz/seeds
                RESULT_VARIABLE fuzzed)
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${fuzzed})")
endif()
