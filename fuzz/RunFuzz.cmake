# Builds a target of the fuzz project with clang and runs it for a bounded time (CI and ctest).
# -DSOURCE_DIR=<repo> -DWORK_DIR=<build dir> -DCLANG=<clang++> [-DSECONDS=25]
# [-DTARGET=files_fuzz] [-DSEEDS=seeds] [-DMAX_LEN=512]
if(NOT SECONDS)
  set(SECONDS 25)
endif()
if(NOT TARGET)
  set(TARGET files_fuzz)
endif()
if(NOT SEEDS)
  set(SEEDS seeds)
endif()
if(NOT MAX_LEN)
  set(MAX_LEN 512)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/fuzz -B ${WORK_DIR} -DCMAKE_CXX_COMPILER=${CLANG}
                        -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "cannot configure the fuzz project")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target ${TARGET} -j4 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "cannot build the fuzzer")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)
execute_process(COMMAND ${WORK_DIR}/${TARGET} -max_total_time=${SECONDS} -max_len=${MAX_LEN} -print_final_stats=1
                        -artifact_prefix=${WORK_DIR}/
                        ${WORK_DIR}/corpus ${SOURCE_DIR}/fuzz/${SEEDS}
                RESULT_VARIABLE fuzzed)
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${fuzzed})")
endif()
