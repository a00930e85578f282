; OPENQ.COM: asks the resident OPENCNT through INT 2Fh how many opens and keyboard interrupts it
; has seen, opens INPUT.TXT three times and raises INT 09h once, asks again and prints what was
; added; then asks STAY27's INT 66h, when its vector is set. Ends with 4Ch, code 0, or 1 when
; OPENCNT is not resident.
bits 16
org 0x100

start:
    mov ax, 0xC700
    xor bx, bx
    int 0x2F
    cmp al, 0xFF
    je .resident
    mov dx, msg_absent
    call print_text
    mov ax, 0x4C01
    int 0x21
.resident:
    mov [opens], bx
    mov [keys], cx
    mov cx, 3
.open:
    push cx
    mov ax, 0x3D00
    mov dx, input_name
    int 0x21
    jc .opened
    mov bx, ax
    mov ah, 0x3E
    int 0x21
.opened:
    pop cx
    loop .open
    int 0x09
.flush:                         ; whatever the keyboard handler stored goes
    mov ah, 0x01
    int 0x16
    jz .flushed
    xor ah, ah
    int 0x16
    jmp .flush
.flushed:
    mov ax, 0xC700
    int 0x2F
    sub bx, [opens]
    sub cx, [keys]
    mov dx, msg_opens
    call print_text
    mov ax, bx
    call print_decimal
    call print_newline
    mov dx, msg_keys
    call print_text
    mov ax, cx
    call print_decimal
    call print_newline

    mov ax, 0x3566
    int 0x21
    mov ax, es
    or ax, bx
    jz .no_service
    xor ax, ax
    int 0x66
    cmp ax, 0x2727
    jne .no_service
    mov dx, msg_service
    call print_text
    mov ax, bx
    call print_decimal
    call print_newline
    jmp .done
.no_service:
    mov dx, msg_no_service
    call print_text
.done:
    mov ax, 0x4C00
    int 0x21

%include "print.inc"

input_name     db "INPUT.TXT", 0
msg_absent     db "OPENCNT is not resident", 13, 10, "$"
msg_opens      db "opens seen: $"
msg_keys       db "keyboard interrupts seen: $"
msg_service    db "INT 66h answers, call $"
msg_no_service db "INT 66h does not answer", 13, 10, "$"
opens          dw 0
keys           dw 0
