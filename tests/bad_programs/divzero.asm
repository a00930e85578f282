; DIVZERO.COM: divides by zero; DOS's handler of INT 0 ends the program.
bits 16
org 0x100
    xor cx, cx
    mov ax, 1234
    div cl
    mov ah, 0x09
    mov dx, after
    int 0x21
    mov ax, 0x4C00
    int 0x21
after: db "still running", 13, 10, "$"
