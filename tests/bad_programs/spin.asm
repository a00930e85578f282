; SPIN.COM: loops for ever and never calls DOS, with interrupts on.
bits 16
org 0x100
    sti
forever:
    add ax, 1
    jmp forever
