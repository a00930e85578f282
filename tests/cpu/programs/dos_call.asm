; One INT 21h; DI = FFFFh when it returned CF set, else 0.
bits 16
org 0
    int 0x21
    sbb di, di
    retf
