; A real INT 21h handler in front of an old one: answers AH=99h itself, passes the rest on by a
; far call as an INT would and returns the old handler's flags.
bits 16
org 0
handler:
    cmp ah, 0x99
    jne pass_on
    mov bx, 0x4242
    iret
pass_on:
    pushf
    call far [cs:old_vector]
    retf 2
    times 0x20 - ($ - $$) db 0
old_vector:             ; at offset 20h, written by whoever installs the handler
    dd 0
