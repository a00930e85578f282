; FCB.COM: the FCB calls. Opens INPUT.TXT (0Fh), prints its size and reads its first record
; (14h) into the transfer area (1Ah), closes it (10h); creates FCBOUT.TXT (16h), writes one
; 128-byte record (15h) and closes it; opens a file that is not there. Ends with INT 20h.
bits 16
org 0x100

start:
    mov ah, 0x1A                ; the transfer area
    mov dx, dta
    int 0x21
    mov ah, 0x0F                ; open INPUT.TXT
    mov dx, fcb_in
    int 0x21
    test al, al
    jnz failed
    mov dx, msg_size
    call print_text
    mov ax, [fcb_in + 16]       ; file size, low word
    call print_decimal
    call print_newline
    mov ah, 0x14                ; sequential read of record 0
    mov dx, fcb_in
    int 0x21
    mov dx, msg_read
    call print_text
    xor ah, ah
    call print_decimal          ; 0 full record, 3 partial at the end
    call print_newline
    mov ah, 0x40                ; the file's bytes of the record
    mov bx, 1
    mov cx, [fcb_in + 16]
    cmp cx, 128
    jbe .shown
    mov cx, 128
.shown:
    mov dx, dta
    int 0x21
    mov ah, 0x10
    mov dx, fcb_in
    int 0x21

    mov ah, 0x16                ; create FCBOUT.TXT
    mov dx, fcb_out
    int 0x21
    test al, al
    jnz failed
    mov di, dta                 ; a record of text, filled to 128 bytes with '.'
    mov si, record
    mov cx, record_end - record
    push ds
    pop es
    rep movsb
    mov cx, 128 - (record_end - record) - 2
    mov al, '.'
    rep stosb
    mov ax, 0x0A0D
    stosw
    mov ah, 0x15
    mov dx, fcb_out
    int 0x21
    mov dx, msg_write
    call print_text
    xor ah, ah
    call print_decimal
    call print_newline
    mov ah, 0x10
    mov dx, fcb_out
    int 0x21

    mov ah, 0x0F                ; a file that is not there: AL = FFh
    mov dx, fcb_missing
    int 0x21
    mov dx, msg_missing
    call print_text
    call print_hex8
    call print_newline
    int 0x20

failed:
    mov dx, msg_failed
    call print_text
    int 0x20

%include "print.inc"

fcb_in      db 0, "INPUT   TXT"
            times 25 db 0
fcb_out     db 0, "FCBOUT  TXT"
            times 25 db 0
fcb_missing db 0, "ABSENT  TXT"
            times 25 db 0
record      db "written by FCB"
record_end:
msg_size    db "size: $"
msg_read    db "read: $"
msg_write   db "write: $"
msg_missing db "open of a missing file: $"
msg_failed  db "failed", 13, 10, "$"
dta         times 128 db 0
