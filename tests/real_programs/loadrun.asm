; LOADRUN.COM PROGRAM [TAIL]: runs a program as a debugger does. It loads it without running it
; (4B01h), takes the start and stack DOS returns, puts its own address into the child's PSP as
; the address to come back to when the child ends (PSP:000Ah), and jumps to the child's start on
; the child's stack. When the child ends, it prints how (4Dh), whether DOS made its own PSP
; current again, and whether the child's memory came back. Ends with 4Ch and the child's code.
bits 16
org 0x100

start:
    mov sp, stack_top
    mov ah, 0x4A                ; keep only this program's own size: the rest is the child's
    mov bx, (program_end - start + 0x100 + 15) / 16
    int 0x21
    jc failed
    mov ah, 0x48                ; the largest free block before the child
    mov bx, 0xFFFF
    int 0x21
    mov [free_before], bx
    mov ah, 0x62
    int 0x21
    mov [own_psp], bx

    mov si, 0x81                ; the program's path: the first word of the tail
    xor ch, ch
    mov cl, [0x80]
.skip:
    jcxz .no_path
    cmp byte [si], ' '
    jne .copy_path
    inc si
    dec cx
    jmp .skip
.no_path:
    jmp usage
.copy_path:
    mov di, path
.path_char:
    jcxz .path_done
    mov al, [si]
    cmp al, ' '
    je .path_done
    cmp al, 13
    je .path_done
    movsb
    dec cx
    jmp .path_char
.path_done:
    mov byte [di], 0
    mov di, tail + 1            ; the child's tail: what follows, its leading blank kept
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

    mov word [block + 2], tail  ; environment 0: the parent's copy; two empty FCBs
    mov [block + 4], ds
    mov word [block + 6], fcb1
    mov [block + 8], ds
    mov word [block + 10], fcb2
    mov [block + 12], ds
    mov ax, 0x4B01
    mov dx, path
    push ds
    pop es
    mov bx, block
    int 0x21
    mov bx, cs
    mov ds, bx
    mov es, bx
    jc exec_failed

    mov ah, 0x62                ; DOS made the child's PSP current
    int 0x21
    mov [child_psp], bx
    mov dx, msg_loaded
    call print_text
    cmp bx, [own_psp]
    mov dx, msg_child
    jne .which
    mov dx, msg_loader
.which:
    call print_text
    mov ax, [block + 0x12]      ; the start: CS:IP
    mov dx, msg_start
    call print_text
    mov ax, [block + 0x14]
    sub ax, [child_psp]
    call print_hex16
    mov dl, ':'
    call print_char
    mov ax, [block + 0x12]
    call print_hex16
    call print_newline

    mov es, [child_psp]         ; come back here when the child ends
    mov word [es:0x0A], child_ended
    mov [es:0x0C], cs
    mov [saved_sp], sp
    cli
    mov ss, [block + 0x10]      ; the child's stack, its start
    mov sp, [block + 0x0E]
    sti
    push word [block + 0x14]
    push word [block + 0x12]
    mov ax, [child_psp]
    mov ds, ax
    mov es, ax
    retf

child_ended:
    mov bx, cs                  ; DOS gives back only CS:IP
    mov ds, bx
    mov es, bx
    cli
    mov ss, bx
    mov sp, [saved_sp]
    sti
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
    mov ah, 0x62
    int 0x21
    mov dx, msg_current
    call print_text
    cmp bx, [own_psp]
    mov dx, msg_loader
    je .current
    mov dx, msg_child
.current:
    call print_text
    mov ah, 0x48                ; the child's memory came back
    mov bx, 0xFFFF
    int 0x21
    mov dx, msg_memory
    call print_text
    cmp bx, [free_before]
    mov dx, msg_yes
    je .memory
    mov dx, msg_no
.memory:
    call print_text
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

%include "print.inc"

msg_loaded  db "loaded, current PSP: $"
msg_child   db "the child's", 13, 10, "$"
msg_loader  db "the loader's", 13, 10, "$"
msg_start   db "start at PSP+$"
msg_code    db "child ended, exit code $"
msg_type    db ", type $"
msg_current db "current PSP: $"
msg_memory  db "child's memory given back: $"
msg_yes     db "yes", 13, 10, "$"
msg_no      db "no", 13, 10, "$"
msg_exec    db "EXEC failed, error $"
msg_usage   db "usage: LOADRUN PROGRAM [TAIL]", 13, 10, "$"
code        dw 0
free_before dw 0
own_psp     dw 0
child_psp   dw 0
saved_sp    dw 0
block       times 22 db 0
path        times 80 db 0
tail        times 130 db 0
fcb1        times 16 db 0
fcb2        times 16 db 0
            times 256 db 0
stack_top:
program_end:
