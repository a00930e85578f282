; DOSVER1M.COM: one million INT 21h calls of function 30h (the DOS version), then prints the
; version the last one gave. 4Ch, code 0.
bits 16
org 0x100

calls equ 1000000

start:
    mov esi, calls
again:
    mov ah, 0x30
    int 0x21
    dec esi
    jnz again
    push ax
    xor ah, ah
    call print_decimal
    mov dl, '.'
    call print_char
    pop ax
    mov al, ah
    xor ah, ah
    call print_decimal
    call print_newline
    mov ax, 0x4C00
    int 0x21

%include "print.inc"
