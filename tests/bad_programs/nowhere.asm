; NOWHERE.COM: a far call through a pointer that was never set (0000:0000).
bits 16
org 0x100
    call far [null_pointer]
    mov ax, 0x4C00
    int 0x21
null_pointer: dd 0
