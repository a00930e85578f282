; VIDEO.COM: the screen without DOS. Sets text mode 3 (which clears it), writes a line straight
; into B800h at row 2, column 10, in yellow on blue; puts the cursor at row 4 and writes two lines
; by INT 10h teletype, then a character with an attribute (09h); leaves the cursor at row 20 and
; ends with 4Ch and code 3.
bits 16
org 0x100

start:
    mov ax, 0x0003
    int 0x10
    mov ax, 0xB800
    mov es, ax
    mov di, (2 * 80 + 10) * 2
    mov si, direct
    mov ah, 0x1E
.direct:
    lodsb
    test al, al
    jz .written
    stosw
    jmp .direct
.written:
    mov ah, 0x02                ; cursor to row 4, column 0
    xor bh, bh
    mov dx, 0x0400
    int 0x10
    mov si, teletype
.teletype:
    lodsb
    test al, al
    jz .typed
    mov ah, 0x0E
    xor bh, bh
    int 0x10
    jmp .teletype
.typed:
    mov ah, 0x09                ; three '*' in white on red where the cursor is
    mov al, '*'
    xor bh, bh
    mov bl, 0x4F
    mov cx, 3
    int 0x10
    mov ah, 0x03                ; where the cursor is, as text at row 8
    xor bh, bh
    int 0x10
    mov [where], dx
    mov ah, 0x02
    mov dx, 0x0800
    int 0x10
    mov si, cursor_text
    call type_text
    mov al, [where + 1]
    call type_decimal
    mov al, ','
    call type_char
    mov al, [where]
    call type_decimal
    mov ah, 0x02
    xor bh, bh
    mov dx, 0x1400
    int 0x10
    mov ax, 0x4C03
    int 0x21

; Teletype of the NUL-ended text at SI.
type_text:
    lodsb
    test al, al
    jz .done
    call type_char
    jmp type_text
.done:
    ret

type_char:
    push ax
    push bx
    mov ah, 0x0E
    xor bh, bh
    int 0x10
    pop bx
    pop ax
    ret

; Teletype of AL (below 100) in decimal.
type_decimal:
    xor ah, ah
    mov bl, 10
    div bl
    test al, al
    jz .units
    add al, '0'
    call type_char
.units:
    mov al, ah
    add al, '0'
    call type_char
    ret

direct      db "Written straight into video memory", 0
teletype    db "Teletype, line one", 13, 10, "and line two, then: ", 0
cursor_text db "cursor was at ", 0
where       dw 0
