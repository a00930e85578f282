; KEYS.COM: the BIOS keyboard. Empties the buffer, stores "Ok", Enter and F1 with INT 16h
; function 05h, looks at the first without taking it (01h), then reads each (00h) and prints its
; character and scan code in hex; prints the shift flags (02h) and whether the buffer is empty
; then. Ends with 4Ch and code 0.
bits 16
org 0x100

start:
.flush:
    mov ah, 0x01
    int 0x16
    jz .empty
    xor ah, ah
    int 0x16
    jmp .flush
.empty:
    mov si, stored
    mov cx, stored_count
.store:
    push cx
    lodsw
    mov cx, ax
    mov ah, 0x05
    int 0x16
    pop cx
    loop .store
    mov ah, 0x01
    int 0x16
    mov dx, msg_peek
    call print_text
    call print_hex16
    call print_newline
    mov cx, stored_count
.read:
    xor ah, ah
    int 0x16
    mov dx, msg_key
    call print_text
    call print_hex16
    cmp al, ' '
    jb .shown
    mov dl, ' '
    call print_char
    mov dl, al
    call print_char
.shown:
    call print_newline
    loop .read
    mov ah, 0x02
    int 0x16
    mov dx, msg_shift
    call print_text
    call print_hex8
    call print_newline
    mov ah, 0x01
    int 0x16
    mov dx, msg_empty
    jz .report
    mov dx, msg_left
.report:
    call print_text
    mov ax, 0x4C00
    int 0x21

%include "print.inc"

stored       dw 0x184F, 0x256B, 0x1C0D, 0x3B00   ; scan code high, character low
stored_count equ ($ - stored) / 2
msg_peek     db "waiting: $"
msg_key      db "key: $"
msg_shift    db "shift flags: $"
msg_empty    db "buffer empty", 13, 10, "$"
msg_left     db "keys left", 13, 10, "$"
