; CHILD.COM: prints its command tail between brackets, its length, and the first FCB's name that
; DOS parsed from it, then ends with 4Ch and code 42.
bits 16
org 0x100

start:
    mov dx, msg_tail
    call print_text
    xor ch, ch
    mov cl, [0x80]
    mov si, 0x81
    jcxz .shown
.show:
    lodsb
    mov dl, al
    call print_char
    loop .show
.shown:
    mov dx, msg_length
    call print_text
    xor ah, ah
    mov al, [0x80]
    call print_decimal
    mov dx, msg_fcb
    call print_text
    mov si, 0x5D
    mov cx, 11
.name:
    lodsb
    mov dl, al
    call print_char
    loop .name
    mov dl, ']'
    call print_char
    call print_newline
    mov ax, 0x4C2A
    int 0x21

%include "print.inc"

msg_tail   db "child tail [$"
msg_length db "] length $"
msg_fcb    db " fcb [$"
