; OPEN10K.COM: opens and closes INPUT.TXT 10,000 times, for the cost of a monitored open.
bits 16
org 0x100
    mov cx, 10000
again:
    push cx
    mov ax, 0x3D00
    mov dx, name
    int 0x21
    jc failed
    mov bx, ax
    mov ah, 0x3E
    int 0x21
    pop cx
    loop again
    mov ax, 0x4C00
    int 0x21
failed:
    mov ax, 0x4C01
    int 0x21
name: db "INPUT.TXT", 0
