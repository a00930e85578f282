; Code that cannot go on, one entry each (offsets in the test).
bits 16
org 0
invalid:                ; 0000
    nop
    ud2
    times 0x10 - ($ - $$) db 0
halt:                   ; 0010
    cli
    hlt
    times 0x20 - ($ - $$) db 0
outside:                ; 0020: a 32-bit far jump to FFFF:00010000, past the end of memory
    jmp dword 0xFFFF:0x00010000
    times 0x30 - ($ - $$) db 0
forever:                ; 0030
    jmp forever
    times 0x40 - ($ - $$) db 0
outside_data:           ; 0040: a 32-bit offset reaching past the end of memory
    mov eax, [dword 0x00200000]
