; ESI times: EDX += EAX, EAX ^= 5A5A5A5Ah. Four instructions a round, all on 32-bit registers.
bits 16
org 0
again:
    add edx, eax
    xor eax, 0x5A5A5A5A
    dec esi
    jnz again
    retf
