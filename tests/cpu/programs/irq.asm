; An interrupt requested (by OUT 80h) while IF is clear; BX = ticks counted before STI, DX after.
; The handler of the tick (at TickHandler) counts in the word at 0000:0500.
bits 16
org 0
    cli
    out 0x80, al
    nop
    nop
    mov bx, [0x500]
    sti
    nop
    nop
    mov dx, [0x500]
    retf
    times 0x40 - ($ - $$) db 0
tick_handler:           ; at offset 40h
    inc word [0x500]
    iret
