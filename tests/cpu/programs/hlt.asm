; HLT with IF set waits for the tick; BX = ticks after it.
bits 16
org 0
    sti
    hlt
    mov bx, [0x500]
    retf
