; INT 60h, whose native handler runs this code again one level deeper while DX > 0.
; BX = the handler's answer + this level; ESI must survive the native call. INT 61h after it
; checks that the run goes on taking interrupts after an inner run.
bits 16
org 0
    mov esi, edx
    rol esi, 16
    int 0x60
    rol esi, 16
    add bx, si
    int 0x61
    retf
