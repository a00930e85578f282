; FINDALL.COM PATTERN: lists what find first and next (4Eh, 4Fh) give for the pattern, files and
; folders, with attribute and size, then the count. Ends with function 00h.
bits 16
org 0x100

start:
    xor ch, ch                  ; the pattern: the tail without its blanks, NUL-ended
    mov cl, [0x80]
    mov si, 0x81
    mov di, pattern
.copy:
    jcxz .copied
    lodsb
    dec cx
    cmp al, ' '
    je .copy
    cmp al, 13
    je .copied
    stosb
    jmp .copy
.copied:
    mov byte [di], 0
    mov ah, 0x1A
    mov dx, dta
    int 0x21
    mov ah, 0x4E
    mov cx, 0x10                ; folders too
    mov dx, pattern
    int 0x21
    jc .none
.found:
    inc word [count]
    mov si, dta + 30            ; the name
.name:
    lodsb
    test al, al
    jz .named
    mov dl, al
    call print_char
    jmp .name
.named:
    mov dl, ' '
    call print_char
    mov al, [dta + 21]          ; attribute
    call print_hex8
    test byte [dta + 21], 0x10  ; a file's size; a folder has none
    jnz .sized
    mov dl, ' '
    call print_char
    mov ax, [dta + 26]          ; low word
    call print_decimal
.sized:
    call print_newline
    mov ah, 0x4F
    int 0x21
    jnc .found
.none:
    mov dx, msg_count
    call print_text
    mov ax, [count]
    call print_decimal
    call print_newline
    mov ah, 0x00
    int 0x21

%include "print.inc"

msg_count db "found $"
count     dw 0
pattern   times 80 db 0
dta       times 43 db 0
