# The compiler flags of program code built as real-mode code: freestanding 16-bit code for a 386
# (without -march=i386 g++ emits instructions such as CMOV that a 386 lacks). The freestanding
# compile check and the real DOS executables use this one list.
set(KU_REALMODE_FLAGS -m16 -march=i386 -mgeneral-regs-only -Os -std=c++20 -ffreestanding -fno-exceptions -fno-rtti
  -nostdlib -nostdinc++ -fno-pie -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables
  -fno-unwind-tables -fcf-protection=none -fno-threadsafe-statics -mpreferred-stack-boundary=2
  -fno-builtin -Wall -Werror)
