; STACKEXE.EXE: pushes without end, with a DOS call after each push, on a stack of 256 bytes that
; the header asks for and no more memory: the stack pointer passes 0 and the pushes go on 64 KB
; above the stack segment, outside the program's memory.
bits 16
    db 'MZ'
    dw 0x30                     ; bytes in the last page
    dw 1                        ; pages
    dw 0                        ; relocations
    dw 2                        ; header paragraphs
    dw 0x10, 0x10               ; minimum and maximum allocation: the stack
    dw 1, 0x100                 ; SS:SP, the paragraph after the code
    dw 0                        ; checksum
    dw 0, 0                     ; CS:IP
    dw 0x1C                     ; relocation table
    dw 0
    times 32 - ($ - $$) db 0
pusher:
    push ax
    mov ah, 0x0B                ; the keyboard's status
    int 0x21
    jmp short pusher
    times 0x30 - ($ - $$) db 0
