; RUN.COM PROGRAM [TAIL]: loads and runs the program (4B00h) with the rest of its own command
; tail as the child's, then prints the child's exit code and how it ended (4Dh): 0 normal,
; 3 resident. Ends with 4Ch and the child's code.
bits 16
org 0x100

start:
    mov sp, stack_top
    mov ah, 0x4A                ; keep only this program's own size: the rest is the child's
    mov bx, (program_end - start + 0x100 + 15) / 16
    int 0x21
    jc failed

    mov si, 0x81                ; the program's path: the first word of the tail
    xor ch, ch
    mov cl, [0x80]
    call skip_blanks
    mov di, path
.copy_path:
    jcxz .path_done
    mov al, [si]
    cmp al, ' '
    je .path_done
    cmp al, 13
    je .path_done
    movsb
    dec cx
    jmp .copy_path
.path_done:
    mov byte [di], 0
    cmp di, path
    je usage
    ; The child's tail: what follows, its leading blank kept, as COMMAND.COM passes it.
    mov di, tail + 1
    xor bx, bx
.copy_tail:
    jcxz .tail_done
    lodsb
    dec cx
    cmp al, 13
    je .tail_done
    stosb
    inc bx
    jmp .copy_tail
.tail_done:
    mov byte [di], 13
    mov [tail], bl

    push ds                     ; the child's two FCBs from its first two words (29h)
    pop es
    mov si, tail + 1
    mov di, fcb1
    mov ax, 0x2901
    int 0x21
    mov di, fcb2
    mov ax, 0x2901
    int 0x21
    mov word [block + 2], tail  ; environment 0: the parent's copy; tail at DS:tail
    mov [block + 4], ds
    mov word [block + 6], fcb1
    mov [block + 8], ds
    mov word [block + 10], fcb2
    mov [block + 12], ds
    mov ax, 0x4B00
    mov dx, path
    push ds
    pop es
    mov bx, block
    int 0x21
    mov bx, cs                  ; DOS 2 loses everything but CS:IP over EXEC
    mov ds, bx
    mov es, bx
    cli
    mov ss, bx
    mov sp, stack_top
    sti
    jc exec_failed
    mov ah, 0x4D
    int 0x21
    mov [code], ax
    mov dx, msg_code
    call print_text
    xor ah, ah
    call print_decimal
    mov dx, msg_type
    call print_text
    mov al, [code + 1]
    xor ah, ah
    call print_decimal
    call print_newline
    mov al, [code]
    mov ah, 0x4C
    int 0x21

exec_failed:
    mov dx, msg_exec
    call print_text
    call print_decimal
    call print_newline
    mov ax, 0x4CFE
    int 0x21
usage:
    mov dx, msg_usage
    call print_text
    mov ax, 0x4CFF
    int 0x21
failed:
    mov ax, 0x4CFD
    int 0x21

; Moves SI on past blanks, CX counting down what is left.
skip_blanks:
    jcxz .done
    cmp byte [si], ' '
    jne .done
    inc si
    dec cx
    jmp skip_blanks
.done:
    ret

%include "print.inc"

msg_code  db "exit code $"
msg_type  db ", type $"
msg_exec  db "EXEC failed, error $"
msg_usage db "usage: RUN PROGRAM [TAIL]", 13, 10, "$"
code      dw 0
block     times 14 db 0
path      times 80 db 0
tail      times 130 db 0
fcb1      times 37 db 0
fcb2      times 37 db 0
          times 256 db 0
stack_top:
program_end:
