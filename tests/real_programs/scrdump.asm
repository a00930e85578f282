; SCRDUMP.COM: prints the text of screen rows 0 to 15 from B800h, each without its trailing
; blanks, and after a row whose attributes are not all 07h a line of them in hex.
bits 16
org 0x100

rows equ 16

start:
    xor bp, bp                  ; the row
.row:
    mov ax, 0xB800
    mov es, ax
    mov ax, bp
    mov bx, 160
    mul bx
    mov si, ax
    mov cx, 80                  ; the row's length without trailing blanks
.trim:
    mov bx, cx
    dec bx
    shl bx, 1
    cmp byte [es:si + bx], ' '
    jne .trimmed
    loop .trim
.trimmed:
    mov [length], cx
    mov bx, si
    jcxz .text_done
.text:
    mov dl, [es:bx]
    call print_char
    add bx, 2
    loop .text
.text_done:
    call print_newline
    mov cx, 80                  ; any attribute other than 07h on the row?
    mov bx, si
.scan:
    cmp byte [es:bx + 1], 0x07
    jne .attributes
    add bx, 2
    loop .scan
    jmp .next
.attributes:
    mov dx, attr_text
    call print_text
    mov cx, [length]
    mov bx, si
    jcxz .attributes_done
.attribute:
    mov al, [es:bx + 1]
    call print_hex8
    add bx, 2
    loop .attribute
.attributes_done:
    call print_newline
.next:
    inc bp
    cmp bp, rows
    jb .row
    mov ax, 0x4C00
    int 0x21

%include "print.inc"

attr_text db "  attributes: $"
length    dw 0
