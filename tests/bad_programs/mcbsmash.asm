; MCBSMASH.COM: writes over the header of its own memory block, then ends.
bits 16
org 0x100
    mov ax, cs
    dec ax
    mov es, ax
    mov byte [es:0], 'X'
    int 0x20
