; MZDEMO.EXE: an MZ executable with a header written out by hand and assembled as a flat file.
; Three segments: code, a second code segment called far through a pointer in the data, and
; data; the loader relocates the three words that hold their segments. Uses the stack the header
; asks for, prints its command tail from the PSP (DS and ES at entry), then writes its data's
; text and a number computed in the far routine. Ends with 4Ch and code 5.
bits 16
org 0

stack_bytes equ 512

; Offsets inside a segment: from the segment's start, which lies on a paragraph in the file.
%define in_code(label) (label - code_start)
%define in_far(label) (label - far_start)
%define in_data(label) (label - data_start)
%define paragraph_of(label) ((label - code_start) / 16)

header_start:
    db "MZ"
    dw file_bytes % 512             ; bytes in the last page
    dw (file_bytes + 511) / 512     ; pages
    dw relocation_count
    dw header_paragraphs
    dw (stack_bytes + 15) / 16      ; minimum beyond the image: the stack
    dw 0xFFFF                       ; maximum
    dw paragraph_of(image_end)      ; SS, from the load segment
    dw stack_bytes                  ; SP
    dw 0                            ; checksum
    dw in_code(main)                ; IP
    dw 0                            ; CS: the code segment is the first
    dw relocations - header_start
    dw 0                            ; not an overlay
relocations:
    dw in_code(fix_data) + 1, 0     ; mov ax, the data segment
    dw in_code(fix_stack) + 1, 0    ; mov ax, the stack segment
    dw in_data(far_routine) + 2, paragraph_of(data_start) ; the far pointer's segment
relocation_count equ ($ - relocations) / 4
    align 16, db 0
header_paragraphs equ ($ - header_start) / 16

code_start:
main:
    push ds                         ; DS is the PSP here
fix_data:
    mov ax, paragraph_of(data_start)
    mov ds, ax
    mov ah, 0x09
    mov dx, in_data(msg_tail)
    int 0x21
    pop es                          ; ES:0x80 the tail
    xor ch, ch
    mov cl, [es:0x80]
    mov si, 0x81
    jcxz .tail_shown
.tail:
    mov dl, [es:si]
    mov ah, 0x02
    int 0x21
    inc si
    loop .tail
.tail_shown:
    mov ah, 0x09
    mov dx, in_data(msg_close)
    int 0x21
fix_stack:
    mov ax, paragraph_of(image_end)
    mov bx, ss
    mov dx, in_data(msg_stack_ok)
    cmp ax, bx
    je .stack_checked
    mov dx, in_data(msg_stack_bad)
.stack_checked:
    mov ah, 0x09
    int 0x21
    mov ax, 6
    call far [in_data(far_routine)]
    push ax
    mov ah, 0x09
    mov dx, in_data(msg_result)
    int 0x21
    pop dx
    add dl, '0'
    mov ah, 0x02
    int 0x21
    mov ah, 0x09
    mov dx, in_data(msg_newline)
    int 0x21
    mov ax, 0x4C05
    int 0x21
    align 16, db 0

; AX times 7, plus what the data says, mod 10: a far routine in a segment of its own.
far_start:
multiply:
    mov bx, 7
    mul bx
    add ax, [in_data(bias)]
    mov bl, 10
    div bl
    mov al, ah
    xor ah, ah
    retf
    align 16, db 0

data_start:
msg_tail      db "MZ tail [$"
msg_close     db "]", 13, 10, "$"
msg_stack_ok  db "stack segment as the header says", 13, 10, "$"
msg_stack_bad db "stack segment not as the header says", 13, 10, "$"
msg_result    db "far routine: $"
msg_newline   db 13, 10, "$"
bias          dw 3
far_routine   dw in_far(multiply), paragraph_of(far_start)
    align 16, db 0
image_end:
file_bytes equ image_end - header_start
