; The machine side of the real-mode runtime: the start-up code of an MZ program, the interrupt
; entries and the thunk behind them, the far call that raises an interrupt, the far copy and the
; far lookup, and the byte routines that g++ may call. Knows nothing of any program; the C++ side
; (program_api_realmode.cpp) owns the bindings and the program object.
;
; The code runs in real mode on a 386 or later; the first instructions of the start-up code, which
; make sure of that, run on any 8086. g++ -m16 code is 32-bit code with size prefixes:
; it calls with 4-byte return addresses, passes arguments as dwords on the stack, addresses its
; stack through ESP (so the top half of ESP must be 0) and its data through DS, and expects
; DS = ES = SS and the direction flag clear.

bits 16

extern ku_cpu_message            ; each program's "... needs an 80386 or later" text, ended by '$'
extern ku_run_program            ; C++: runs the constructors' program and ends it
extern ku_dispatch               ; C++: uint32_t ku_dispatch(uint32_t return_offset, Regs* regs)
extern __bss_start, __bss_end, __stack_top, __init_array_start, __init_array_end

global ku_start, ku_entries, ku_entries_end, ku_far_call, ku_far_copy, ku_far_find, ku_private_sp, ku_psp
global memcpy, memmove, memset, memcmp

EntryCount equ 16                ; as MaxBindings in program_api_realmode.cpp
StackFill equ 0A5h               ; as StackFill in program_image.h
StackFillMargin equ 64           ; bytes below the start-up SP that are left alone
; ku_far_call's modes (program_api_realmode.cpp).
ModeInterrupt equ 1              ; IF and TF off on entry, as INT leaves them
ModeNoReturn equ 2               ; the call does not return: handlers may have the whole stack
FlagsNoIfTf equ 0FCFFh           ; IF (bit 9) and TF (bit 8) off, as an INT leaves them

; The offsets of the Regs fields (program_interface/program_api.h).
RegAX equ 0
RegBX equ 2
RegCX equ 4
RegDX equ 6
RegSI equ 8
RegDI equ 10
RegBP equ 12
RegDS equ 14
RegES equ 16
RegFlags equ 18
RegsBytes equ 20

section .ku_start progbits alloc exec

; DOS enters with DS = ES = the PSP, CS:IP and SS:SP from the header: SS is the data segment,
; SP the top of the stack, which the linker script puts after .bss.
;
; First the processor, in 8086 code: FLAGS bits 12 to 15 always read as set on an 8086 or 8088
; and always as clear on an 80286 in real mode; a 386 keeps what is written to them. An older
; processor gets the program's message and exit code 1, before anything has been changed.
cpu 8086
ku_start:
    pushf                            ; the flags as DOS left them, put back after the test
    pushf
    pop ax
    and ax, 0FFFh                    ; bits 12 to 15 clear
    push ax
    popf
    pushf
    pop ax
    and ax, 0F000h
    cmp ax, 0F000h
    je .old_cpu                      ; they stayed set: an 8086
    pushf
    pop ax
    or ax, 0F000h                    ; bits 12 to 15 set
    push ax
    popf
    pushf
    pop ax
    test ax, 0F000h
    jz .old_cpu                      ; they stayed clear: a 286
    popf
    jmp .cpu_ok
.old_cpu:
    popf
    mov ax, ss
    mov ds, ax
    mov dx, ku_cpu_message
    mov ah, 09h
    int 21h
    mov ax, 4C01h
    int 21h
cpu 386
.cpu_ok:
    cli
    mov ax, ss
    mov [cs:DataSegment], ax
    mov bx, es
    mov ds, ax
    mov es, ax
    movzx esp, sp
    sti
    cld
    ; .bss and the stack are not part of the file: DOS leaves whatever was in that memory.
    mov di, __bss_start
    mov cx, __bss_end
    sub cx, di
    xor al, al
    rep stosb
    mov [ku_psp], bx
    mov word [ku_private_sp], __stack_top
    ; The stack below the start-up frame gets a pattern, so that its deepest use can be seen.
    mov di, __bss_end
    mov cx, sp
    sub cx, StackFillMargin
    sub cx, di
    mov al, StackFill
    rep stosb
    ; Keep only the image: PSP, code, data and stack. DOS gave the program all free memory.
    mov ax, ds
    sub ax, bx                       ; paragraphs from the PSP to the data segment
    mov dx, __stack_top
    dec dx
    shr dx, 4
    inc dx                           ; paragraphs of the data segment up to the stack top
    add dx, ax
    push es
    mov es, bx
    mov bx, dx
    mov ah, 4Ah
    int 21h
    pop es
    ; Global constructors, in the order of .init_array.
    mov si, __init_array_start
.constructors:
    cmp si, __init_array_end
    jae .run
    call dword [si]                  ; ESI survives: it is callee-saved
    add si, 4
    jmp .constructors
.run:
    call dword ku_run_program          ; does not return: it ends the program with DOS 4Ch
    hlt

section .text

; The variable the thunks need before DS is theirs. Nothing in the code segment is written after
; the start: a processor that translates code pays for every write near code it has translated.
DataSegment dw 0

; The interrupt entries. BindEntry hands out one per binding; each one keeps interrupts off and
; calls the common thunk, whose return address tells the entry apart.
align 4
ku_entries:
%rep EntryCount
    cli
    call Thunk
%endrep
ku_entries_end:

; Entered from an entry with the caller's stack: return offset of the entry, IP, CS, FLAGS.
; Saves every register, switches to the program's own stack unless already on it, builds a Regs
; block, and calls ku_dispatch. It returns 0 to answer (IRET with the registers as the handler
; left them), or the far address to pass the call on to with those registers.
Thunk:
    push ds
    push ax
    mov ax, [cs:DataSegment]
    mov ds, ax
    mov [EntrySs], ss
    mov [EntryEsp], esp
    mov ax, ss
    cmp ax, [cs:DataSegment]
    je .on_own_stack
    ; A foreign stack: continue below everything the program has live on its own stack.
    mov ax, ds
    mov ss, ax
    mov sp, [ku_private_sp]
.on_own_stack:
    movzx esp, sp
    push word [EntrySs]
    push dword [EntryEsp]
    push es
    push fs
    push gs
    pushad
    mov bp, sp
    ; bp: EDI 0, ESI 4, EBP 8, ESP 12, EBX 16, EDX 20, ECX 24, EAX 28, GS 32, FS 34, ES 36,
    ; caller's ESP 38, SS 42. The caller's stack: AX 0, DS 2, entry 4, IP 6, CS 8, FLAGS 10.
    lfs esi, [bp+38]
    push word [fs:si+10]             ; Flags
    push word [bp+36]                ; ES
    push word [fs:si+2]              ; DS
    push word [bp+8]                 ; BP
    push word [bp+0]                 ; DI
    push word [bp+4]                 ; SI
    push word [bp+20]                ; DX
    push word [bp+24]                ; CX
    push word [bp+16]                ; BX
    push word [fs:si+0]              ; AX
    mov ax, ds
    mov es, ax
    cld
    movzx eax, sp
    push eax                         ; Regs*
    movzx eax, word [fs:si+4]
    push eax                         ; the entry's return offset
    call dword ku_dispatch
    add sp, 8

    ; From here to the end no interrupt may come: the variables below are shared by all entries.
    cli
    mov [ChainTarget], eax
    mov bp, sp
    ; bp: the Regs block, then the frame above at bp+20.
    mov ax, [bp+RegBX]
    mov [bp+RegsBytes+16], ax
    mov ax, [bp+RegCX]
    mov [bp+RegsBytes+24], ax
    mov ax, [bp+RegDX]
    mov [bp+RegsBytes+20], ax
    mov ax, [bp+RegSI]
    mov [bp+RegsBytes+4], ax
    mov ax, [bp+RegDI]
    mov [bp+RegsBytes+0], ax
    mov ax, [bp+RegBP]
    mov [bp+RegsBytes+8], ax
    mov ax, [bp+RegES]
    mov [bp+RegsBytes+36], ax
    lfs esi, [bp+RegsBytes+38]
    ; Read before the caller's stack is rewritten: on the program's own stack the words below
    ; its top are this frame's.
    mov eax, [bp+RegsBytes+38]
    sub eax, 4
    mov [ReturnEsp], eax
    mov ax, [bp+RegsBytes+42]
    mov [ReturnSs], ax
    mov ax, [bp+RegFlags]
    mov [fs:si+10], ax               ; what the caller's IRET restores
    ; The caller's stack from 4 bytes below its top: AX, DS, the flags of a pass-on, the far
    ; target a RETF passes on to, then the caller's IP, CS, FLAGS.
    and ax, FlagsNoIfTf
    mov [fs:si+0], ax
    mov eax, [ChainTarget]
    mov [fs:si+2], eax
    mov ax, [bp+RegAX]
    mov [fs:si-4], ax
    mov ax, [bp+RegDS]
    mov [fs:si-2], ax
    add sp, RegsBytes
    popad
    pop gs
    pop fs
    pop es
    mov ss, [ReturnSs]
    mov esp, [ReturnEsp]
    cmp dword [ChainTarget], 0
    pop ax
    pop ds
    je .answered
    popf
    retf
.answered:
    add sp, 6
    iret

; void ku_far_call(Regs* regs, uint32_t target, uint32_t mode)
; Calls the far address `target` with the registers of `regs` and a flags word on the stack, as
; an interrupt does (ModeInterrupt) or as PUSHF and a far CALL do; the registers and flags it
; returns with go back into `regs`. With ModeNoReturn (terminate and stay resident) the frames of
; the caller are dead, and a handler entered on a foreign stack gets the stack from its top.
ku_far_call:
    push ebp
    push ebx
    push esi
    push edi
    push fs
    push gs
    mov ebp, esp
    ; bp: GS 0, FS 2, EDI 4, ESI 8, EBX 12, EBP 16, return 20, regs 24, target 28, mode 32
    push word [ku_private_sp]        ; bp-2
    ; A handler entered on a foreign stack while this call runs must stay below this frame and
    ; below what the callee may push on this stack before it switches to its own.
    lea ax, [bp-128]
    test byte [bp+32], ModeNoReturn
    jz .private_sp_set
    mov ax, __stack_top
.private_sp_set:
    mov [ku_private_sp], ax
    mov bx, [bp+24]
    pushf                            ; the callee's IRET takes these flags...
    push cs
    push word .back                  ; ...and returns here
    push word [bp+30]
    push word [bp+28]                ; the target, for RETF
    pushf
    pop ax
    test byte [bp+32], ModeInterrupt
    jz .flags_kept
    and ax, FlagsNoIfTf
.flags_kept:
    push ax
    push word [bx+RegDS]
    mov ax, [bx+RegES]
    mov es, ax
    mov ax, [bx+RegAX]
    mov cx, [bx+RegCX]
    mov dx, [bx+RegDX]
    mov si, [bx+RegSI]
    mov di, [bx+RegDI]
    mov bp, [bx+RegBP]
    mov bx, [bx+RegBX]
    pop ds
    popf
    retf
.back:
    ; SS:SP are ours again, as the callee found them: SP is bp-2.
    pushf
    push ds
    push ax
    push bp
    push bx
    movzx ebp, sp
    add bp, 12
    mov ax, [cs:DataSegment]
    mov ds, ax
    ; bp: flags -4, DS -6, AX -8, BP -10, BX -12
    mov bx, [bp+24]
    mov ax, [bp-8]
    mov [bx+RegAX], ax
    mov ax, [bp-12]
    mov [bx+RegBX], ax
    mov [bx+RegCX], cx
    mov [bx+RegDX], dx
    mov [bx+RegSI], si
    mov [bx+RegDI], di
    mov ax, [bp-10]
    mov [bx+RegBP], ax
    mov ax, [bp-6]
    mov [bx+RegDS], ax
    mov [bx+RegES], es
    mov ax, [bp-4]
    mov [bx+RegFlags], ax
    mov ax, ds
    mov es, ax
    cld
    mov sp, bp
    sub sp, 2
    pop word [ku_private_sp]
    movzx esp, sp
    pop gs
    pop fs
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret

; void ku_far_copy(uint32_t to, uint32_t from, uint32_t count)
; `to` and `from` are far pointers (segment in the high word). Offsets wrap inside their
; segments, as 16-bit string instructions wrap them. Where neither side reaches the end of its
; segment the copy goes by dwords: a processor that translates code pays for each store, so a
; quarter of the stores is a quarter of the cost. (A dword across a segment's end would fault.)
ku_far_copy:
    push ebp
    mov ebp, esp
    push esi
    push edi
    push ds
    push es
    les di, [bp+8]
    mov cx, [bp+16]
    lds si, [bp+12]
    mov ax, si
    add ax, cx
    jc .bytes
    mov ax, di
    add ax, cx
    jc .bytes
    mov ax, cx
    shr cx, 2
    rep movsd
    mov cx, ax
    and cx, 3
.bytes:
    rep movsb
    pop es
    pop ds
    pop edi
    pop esi
    pop ebp
    o32 ret

; uint32_t ku_far_find(uint32_t first, uint32_t count, uint32_t stride, uint32_t key, uint32_t size)
; The index of the first of `count` records, `stride` bytes apart from the far pointer `first` on,
; whose first `size` bytes are those at `key` (an offset in the data segment, which ES holds);
; `count` when none is. Compared in place with REPE CMPSB; offsets wrap inside the segment.
ku_far_find:
    push ebp
    mov ebp, esp
    push esi
    push edi
    push ebx
    push ds
    lds bx, [bp+8]                   ; DS:BX the first record; [bp+...] is reached through SS
    xor ax, ax                       ; the index
.record:
    cmp ax, [bp+12]
    jae .done                        ; none: AX is `count`
    mov si, bx
    mov di, [bp+20]
    mov cx, [bp+24]
    cmp cx, cx                       ; ZF set: no bytes match
    repe cmpsb
    je .done
    add bx, [bp+16]
    inc ax
    jmp .record
.done:
    movzx eax, ax
    pop ds
    pop ebx
    pop edi
    pop esi
    pop ebp
    o32 ret

; The byte routines of the C library that g++ may call for copies and fills of its own, on
; memory in the data segment. Forward copies and fills go by dwords, as ku_far_copy does.
memcpy:
memmove:
    push ebp
    mov ebp, esp
    push esi
    push edi
    mov di, [bp+8]
    mov si, [bp+12]
    mov cx, [bp+16]
    cmp di, si
    jbe .forward
    add si, cx
    dec si
    add di, cx
    dec di
    std
    rep movsb
    cld
    jmp .done
.forward:
    mov ax, cx
    shr cx, 2
    rep movsd
    mov cx, ax
    and cx, 3
    rep movsb
.done:
    mov eax, [bp+8]
    pop edi
    pop esi
    pop ebp
    o32 ret

memset:
    push ebp
    mov ebp, esp
    push edi
    mov di, [bp+8]
    movzx eax, byte [bp+12]
    imul eax, eax, 01010101h
    mov cx, [bp+16]
    mov dx, cx
    shr cx, 2
    rep stosd
    mov cx, dx
    and cx, 3
    rep stosb
    mov eax, [bp+8]
    pop edi
    pop ebp
    o32 ret

memcmp:
    push ebp
    mov ebp, esp
    push esi
    push edi
    mov di, [bp+8]
    mov si, [bp+12]
    mov cx, [bp+16]
    xor eax, eax
    jcxz .equal
    xchg si, di
    repe cmpsb
    je .equal
    movzx eax, byte [si-1]
    movzx ecx, byte [di-1]
    sub eax, ecx
.equal:
    pop edi
    pop esi
    pop ebp
    o32 ret

section .data
ku_psp dw 0
ku_private_sp dw 0                   ; where a handler entered on a foreign stack starts

section .bss
EntrySs resw 1
EntryEsp resd 1
ReturnSs resw 1
ReturnEsp resd 1
ChainTarget resd 1                   ; the far address a call passes on to, 0 to answer

section .note.GNU-stack noalloc noexec nowrite progbits
