; Byte and word IN and OUT. BL = IN 60h; AX = word IN from 3D4h.
bits 16
org 0
    in al, 0x60
    mov bl, al
    mov al, 0x20
    out 0x20, al
    mov dx, 0x3D4
    mov ax, 0x1234
    out dx, ax
    in ax, dx
    retf
