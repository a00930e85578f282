; CLISPIN.COM: loops for ever with interrupts off.
bits 16
org 0x100
    cli
forever:
    jmp forever
