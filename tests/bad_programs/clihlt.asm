; CLIHLT.COM: waits for an interrupt that can never come.
bits 16
org 0x100
    cli
    hlt
    int 0x20
