; LOOP200.COM: 200 million simple instructions, 50 million rounds of add, xor, dec and jnz on
; 32-bit registers, then prints the sum's low word so that the work can be checked. 4Ch, code 0.
bits 16
org 0x100

rounds equ 50000000

start:
    mov esi, rounds
    mov eax, 1
    xor edx, edx
again:
    add edx, eax
    xor eax, 0x5A5A5A5A
    dec esi
    jnz again
    mov ax, dx
    call print_hex16
    call print_newline
    mov ax, 0x4C00
    int 0x21

%include "print.inc"
