; Waits with interrupts on until the tick count at 0000:0500 moves, calling nothing; BX = it.
bits 16
org 0
    sti
again:
    cmp word [0x500], 0
    je again
    mov bx, [0x500]
    retf
