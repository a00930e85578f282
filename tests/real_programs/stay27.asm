; STAY27.COM: a resident service on INT 66h, which answers AX = 2727h and, in BX, how often it
; was called. Stays resident with INT 27h; a second copy finds the first and ends with code 1.
bits 16
org 0x100

start:
    jmp install

calls   dw 0

service:
    inc word [cs:calls]
    mov ax, 0x2727
    mov bx, [cs:calls]
    iret

resident_end:

install:
    mov ax, 0x3566
    int 0x21
    mov ax, es
    or ax, bx
    jz .hook
    xor ax, ax
    int 0x66
    cmp ax, 0x2727
    jne .hook
    mov dx, msg_again
    call print_text
    mov ax, 0x4C01
    int 0x21
.hook:
    mov ax, 0x2566
    mov dx, service
    int 0x21
    mov dx, msg_resident
    call print_text
    mov dx, resident_end
    int 0x27

%include "print.inc"

msg_again    db "STAY27 is resident already", 13, 10, "$"
msg_resident db "STAY27 resident", 13, 10, "$"
