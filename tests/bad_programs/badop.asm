; BADOP.COM: an instruction no x86 has.
bits 16
org 0x100
    mov ah, 0x09
    mov dx, hello
    int 0x21
    db 0x0F, 0xFF               ; no such opcode
hello: db "before the bad opcode", 13, 10, "$"
