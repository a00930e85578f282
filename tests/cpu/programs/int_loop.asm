; ESI times INT 21h AH=30h (which sets BX and CX, so the count is in ESI).
bits 16
org 0
again:
    mov ah, 0x30
    int 0x21
    dec esi
    jnz again
    retf
