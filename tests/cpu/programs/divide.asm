; A division by zero; the handler of INT 0 (at offset 40h) steps over the 2-byte DIV and sets SI.
bits 16
org 0
    mov ax, 1
    xor dx, dx
    xor cx, cx
divide:                 ; offset 7
    div cx
    mov bx, 0x77
    retf
    times 0x40 - ($ - $$) db 0
divide_handler:
    push bp
    mov bp, sp
    add word [bp + 2], 2
    pop bp
    mov si, 0xDEAD
    iret
