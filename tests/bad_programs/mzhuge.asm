; MZHUGE.EXE: a header that asks for more memory than a PC has below 640 KB.
bits 16
    db 'MZ'
    dw 0x30, 1, 0, 2
    dw 0xF000, 0xFFFF           ; minimum allocation: 960 KB
    dw 0, 0x100, 0, 0, 0, 0x1C, 0
    times 32 - ($ - $$) db 0
    int 0x20
    times 0x30 - ($ - $$) db 0
