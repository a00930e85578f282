; CALLFIVE.COM: calls DOS the way CP/M programs did, with CALL 5 and the function in CL. Prints
; the PSP's bytes at 05h..09h (the far call DOS put there, whose word at 06h is the size of the
; program's segment), writes a character (02h) and a text (09h) through the call, asks for a
; function past the old ones (AL 0 back), and ends through the call with function 00h.
bits 16
org 0x100

start:
    mov dx, msg_bytes
    call print_text
    mov si, 5
    mov cx, 5
.byte:
    lodsb
    call print_hex8
    mov dl, ' '
    call print_char
    loop .byte
    call print_newline

    mov cl, 0x02                ; a character
    mov dl, '*'
    call 5
    mov cl, 0x09                ; a text, ended by '$'
    mov dx, msg_text
    call 5
    mov bx, 0x1234              ; registers other than AX come back
    mov si, 0x5678
    mov cl, 0x30                ; past the old functions: AL 0
    mov al, 0x77
    call 5
    push bx
    mov dx, msg_beyond
    call print_text
    call print_hex8
    mov dx, msg_kept
    call print_text
    pop ax
    call print_hex16
    mov dl, ' '
    call print_char
    mov ax, si
    call print_hex16
    call print_newline
    mov cl, 0x00                ; terminate
    call 5
    mov dx, msg_after
    call print_text
    mov ax, 0x4C01
    int 0x21

%include "print.inc"

msg_bytes  db "PSP 05h: $"
msg_text   db " through CALL 5", 13, 10, "$"
msg_beyond db "function 30h: AL $"
msg_kept   db ", BX SI $"
msg_after  db "still running", 13, 10, "$"
