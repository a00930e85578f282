; HANDLES.COM: the file handle calls. Creates HANDLES.TMP, writes a line, reads it back through
; a second handle after seeking, renames it, deletes it; writes KEPT.TXT and leaves it; opens a
; file that is not there. Ends with 4Ch and code 0.
bits 16
org 0x100

start:
    mov dx, msg_create
    call print_text
    mov ah, 0x3C                ; create
    xor cx, cx
    mov dx, temp_name
    int 0x21
    jc failed
    mov [handle], ax
    mov bx, ax
    mov ah, 0x40                ; write
    mov cx, line_end - line
    mov dx, line
    int 0x21
    jc failed
    call print_decimal
    call print_newline
    mov ah, 0x3E                ; close
    mov bx, [handle]
    int 0x21

    mov ax, 0x3D00              ; open for reading
    mov dx, temp_name
    int 0x21
    jc failed
    mov [handle], ax
    mov bx, ax
    mov ax, 0x4202              ; seek to the end: the size
    xor cx, cx
    xor dx, dx
    int 0x21
    mov dx, msg_size
    call print_text
    call print_decimal
    call print_newline
    mov ax, 0x4200              ; back to byte 7
    mov bx, [handle]
    xor cx, cx
    mov dx, 7
    int 0x21
    mov ah, 0x3F                ; read what is left
    mov cx, 100
    mov dx, buffer
    int 0x21
    jc failed
    mov [got], ax
    mov dx, msg_read
    call print_text
    call print_decimal
    call print_newline
    mov ah, 0x40                ; echo it on standard output
    mov bx, 1
    mov cx, [got]
    mov dx, buffer
    int 0x21
    mov ah, 0x3F                ; at the end a read gives 0 bytes
    mov bx, [handle]
    mov cx, 10
    mov dx, buffer
    int 0x21
    mov dx, msg_eof
    call print_text
    call print_decimal
    call print_newline
    mov ah, 0x3E
    mov bx, [handle]
    int 0x21

    mov ah, 0x56                ; rename HANDLES.TMP to RENAMED.TMP
    mov dx, temp_name
    push ds
    pop es
    mov di, renamed_name
    int 0x21
    jc failed
    mov ah, 0x41                ; delete it
    mov dx, renamed_name
    int 0x21
    jc failed
    mov ax, 0x3D00              ; and it is gone: error 2
    mov dx, renamed_name
    int 0x21
    jnc failed
    mov dx, msg_gone
    call print_text
    call print_decimal
    call print_newline

    mov ah, 0x3C                ; KEPT.TXT stays behind
    xor cx, cx
    mov dx, kept_name
    int 0x21
    jc failed
    mov bx, ax
    mov ah, 0x40
    mov cx, kept_end - kept
    mov dx, kept
    int 0x21
    mov ah, 0x3E
    int 0x21
    mov dx, msg_done
    call print_text
    mov ax, 0x4C00
    int 0x21

failed:
    mov dx, msg_failed
    call print_text
    call print_decimal
    call print_newline
    mov ax, 0x4C01
    int 0x21

%include "print.inc"

temp_name    db "HANDLES.TMP", 0
renamed_name db "RENAMED.TMP", 0
kept_name    db "KEPT.TXT", 0
line         db "Handle line one", 13, 10
line_end:
kept         db "kept by HANDLES", 13, 10, "second line", 13, 10
kept_end:
msg_create   db "created, bytes written: $"
msg_size     db "size: $"
msg_read     db "read from 7: $"
msg_eof      db "read at end: $"
msg_gone     db "open after delete, error: $"
msg_done     db "done", 13, 10, "$"
msg_failed   db "failed, error: $"
handle       dw 0
got          dw 0
buffer       times 100 db 0
