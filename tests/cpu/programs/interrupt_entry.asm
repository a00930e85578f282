; An interrupt handler: CX = its FLAGS on entry.
bits 16
org 0
    pushf
    pop cx
    iret
