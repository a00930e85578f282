; PASTEND.COM: runs on past offset FFFFh of a code segment. NOPs at the end of a segment 64 KB up
; in its own memory lead into a DOS call that lies, in linear addresses, right after them.
bits 16
org 0x100
    mov ax, cs
    add ax, 0x1000
    mov es, ax
    mov di, 0xFFFC
    mov cx, 4
    mov al, 0x90                ; nop
    rep stosb
    mov ax, cs
    add ax, 0x2000              ; the segment's offset 10000h
    mov es, ax
    xor di, di
    mov si, after_end
    mov cx, after_end_bytes
    rep movsb
    mov ax, cs
    add ax, 0x1000
    push ax
    mov ax, 0xFFFC
    push ax
    retf
after_end:
    mov ah, 0x0B                ; the keyboard's status
    int 0x21
    jmp short $
after_end_bytes equ $ - after_end
