; MZLIES.EXE: a header whose relocation table runs past the end of the file.
bits 16
    db 'MZ'
    dw 0x40                     ; bytes in the last page
    dw 1                        ; pages
    dw 0xFFFF                   ; relocations: far more than the file holds
    dw 2                        ; header paragraphs
    dw 0, 0xFFFF                ; minimum and maximum allocation
    dw 0, 0x100                 ; SS:SP
    dw 0                        ; checksum
    dw 0, 0                     ; CS:IP
    dw 0x1C                     ; relocation table
    dw 0
    times 32 - ($ - $$) db 0
    int 0x20
    times 0x40 - ($ - $$) db 0
