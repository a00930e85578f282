# Compiles every program source (common/, monitor/, viewer/, installer/, shell/) as freestanding
# 16-bit code, the way the real DOS build does, and refuses objects that need a heap, exceptions,
# RTTI or the C++ library at link time. With EXPECT_FAIL_DIR set, every source there must be
# refused instead: that shows the check bites.
set(flags -m16 -march=i386 -mgeneral-regs-only -Os -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -nostdlib
  -nostdinc++ -fno-pie -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables
  -fno-unwind-tables -fcf-protection=none -fno-threadsafe-statics -mpreferred-stack-boundary=2
  -fno-builtin -Wall -Werror -I${SOURCE_DIR})
set(forbidden "(_Znw|_Zna|_Zdl|_Zda|malloc|calloc|realloc|free$|__cxa_|__gxx_personality|_ZTI|_ZTV.*__cxxabiv|_ZNSt|__[a-z]+[sd]f[0-9]$|__float|__fix)")

function(check_source source out_ok out_errors)
  set(object ${WORK_DIR}/check.o)
  execute_process(COMMAND ${CXX} ${flags} -c ${source} -o ${object}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    set(${out_ok} FALSE PARENT_SCOPE)
    set(${out_errors} "${errors}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND nm -u ${object} OUTPUT_VARIABLE undefined)
  string(REGEX MATCHALL "[^\n]+" lines "${undefined}")
  foreach(line ${lines})
    string(REGEX REPLACE "^ *U +" "" symbol "${line}")
    if(symbol MATCHES "${forbidden}")
      set(${out_ok} FALSE PARENT_SCOPE)
      set(${out_errors} "needs ${symbol} at link time" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_ok} TRUE PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
if(EXPECT_FAIL_DIR)
  file(GLOB sources ${EXPECT_FAIL_DIR}/*.cpp)
  foreach(source ${sources})
    check_source(${source} ok errors)
    if(ok)
      message(FATAL_ERROR "${source} should have been refused as real-mode code")
    endif()
  endforeach()
  message(STATUS "all violations refused")
  return()
endif()

file(GLOB_RECURSE sources
  ${SOURCE_DIR}/common/*.cpp ${SOURCE_DIR}/monitor/*.cpp ${SOURCE_DIR}/viewer/*.cpp
  ${SOURCE_DIR}/installer/*.cpp ${SOURCE_DIR}/shell/*.cpp)
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no program sources found")
endif()
foreach(source ${sources})
  check_source(${source} ok errors)
  if(NOT ok)
    message(FATAL_ERROR "${source} does not build as real-mode code:\n${errors}")
  endif()
endforeach()
message(STATUS "${count} program sources build as real-mode code")
