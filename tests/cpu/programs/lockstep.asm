; Two blocks that each count once in memory and once in a register, for ever: at the start of
; the first, [counts] = BX = [counts + 2] = SI; at the start of the second, the first pair is
; one ahead. A run that stopped anywhere else, or with an instruction done twice or not at all,
; breaks the pattern. ES is the data segment.
bits 16
org 0
first:
    inc word [es:counts]
    inc bx
    jmp second
    times 0x40 - ($ - $$) nop
second:
    inc word [es:counts + 2]
    inc si
    jmp first

counts equ 0x100
