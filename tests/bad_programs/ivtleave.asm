; IVTLEAVE.COM: points INT 1Ch at its own code and ends without putting it back.
bits 16
org 0x100
    xor ax, ax
    mov es, ax
    cli
    mov word [es:0x1C * 4], handler
    mov [es:0x1C * 4 + 2], cs
    sti
    int 0x20
handler:
    iret
