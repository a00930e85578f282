; INT 21h AH=99h (answered by the real handler), then AH=3Dh (passed on to the old vector).
; SI = the first answer, AX and DI (FFFFh for CF) the second.
bits 16
org 0
    mov ah, 0x99
    int 0x21
    mov si, bx
    mov ah, 0x3D
    int 0x21
    sbb di, di
    retf
