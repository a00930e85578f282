; NOTHING.COM: ends at once with INT 20h: what starting a program costs, without its work.
bits 16
org 0x100
    int 0x20
