; STACKCOM.COM: pushes without end on the stack DOS gave it, with a DOS call after each push. Its
; loop runs from a copy 64 KB up in its own memory, so that the stack runs down over all of the
; program and into its PSP without overwriting the code that pushes.
bits 16
org 0x100
    mov ax, cs
    add ax, 0x1000
    mov es, ax
    mov si, pusher
    xor di, di
    mov cx, pusher_end - pusher
    rep movsb
    push es
    xor ax, ax
    push ax
    retf
pusher:
    push ax
    mov ah, 0x0B                ; the keyboard's status
    int 0x21
    jmp short pusher
pusher_end:
