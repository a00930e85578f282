; OPENCNT.COM: a resident counter. Hooks INT 21h (counting opens, 3Dh) and INT 09h (counting
; keyboard interrupts), both passed on to what was there; answers INT 2Fh with AX = C700h by
; AL = FFh, BX = opens, CX = keyboard interrupts. Stays resident with 31h; a second copy finds the
; first and ends with code 1.
bits 16
org 0x100

start:
    jmp install

old21   dd 0
old09   dd 0
old2f   dd 0
opens   dw 0
keys    dw 0

dos_hook:
    cmp ah, 0x3D
    jne .pass
    inc word [cs:opens]
.pass:
    jmp far [cs:old21]

keyboard_hook:
    inc word [cs:keys]
    jmp far [cs:old09]

multiplex_hook:
    cmp ax, 0xC700
    jne .pass
    mov al, 0xFF
    mov bx, [cs:opens]
    mov cx, [cs:keys]
    iret
.pass:
    jmp far [cs:old2f]

resident_end:

install:
    mov ax, 0xC700
    xor bx, bx
    int 0x2F
    cmp al, 0xFF
    jne .hook
    mov dx, msg_again
    call print_text
    mov ax, 0x4C01
    int 0x21
.hook:
    mov ax, 0x3521
    int 0x21
    mov [old21], bx
    mov [old21 + 2], es
    mov ax, 0x3509
    int 0x21
    mov [old09], bx
    mov [old09 + 2], es
    mov ax, 0x352F
    int 0x21
    mov [old2f], bx
    mov [old2f + 2], es
    mov ax, 0x2521
    mov dx, dos_hook
    int 0x21
    mov ax, 0x2509
    mov dx, keyboard_hook
    int 0x21
    mov ax, 0x252F
    mov dx, multiplex_hook
    int 0x21
    mov es, [0x2C]              ; the environment is not needed resident
    mov ah, 0x49
    int 0x21
    mov word [0x2C], 0
    mov dx, msg_resident
    call print_text
    mov ax, 0x3100
    mov dx, (resident_end - start + 0x100 + 15) / 16
    int 0x21

%include "print.inc"

msg_again    db "OPENCNT is resident already", 13, 10, "$"
msg_resident db "OPENCNT resident", 13, 10, "$"
