/* Links a real-mode program into an MZ executable: the header, written here from the layout;
   the code segment (start-up code first); the data segment with read-only data, data and the
   constructor list; then .bss and the stack, which the file does not hold: the header asks DOS
   for them as extra paragraphs. SS:SP start at the top of the stack in the data segment, and
   the start-up code takes DS and ES from SS, so the file needs no relocation entries.
   Both segments start at offset 0, so their sections overlap in address: link with
   --no-check-sections. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(ku_start)

/* The 28 bytes every MZ header has, then room for the mark by which kupc's loader knows a
   program of the package: four paragraphs. */
HeaderBytes = 64;

SECTIONS
{
  .mz 0 : AT(0)
  {
    SHORT(0x5A4D)                                   /* 00 "MZ" */
    SHORT(__file_bytes % 512)                       /* 02 bytes in the last 512-byte page */
    SHORT((__file_bytes + 511) / 512)               /* 04 pages */
    SHORT(0)                                        /* 06 relocation entries */
    SHORT(HeaderBytes / 16)                         /* 08 header paragraphs */
    SHORT(__extra_paragraphs)                       /* 0A minimum extra paragraphs */
    SHORT(0xFFFF)                                   /* 0C maximum extra paragraphs */
    SHORT(__code_paragraphs)                        /* 0E SS, from the load segment */
    SHORT(__stack_top & 0xFFFF)                     /* 10 SP */
    SHORT(0)                                        /* 12 checksum */
    SHORT(ku_start)                                 /* 14 IP */
    SHORT(0)                                        /* 16 CS, from the load segment */
    SHORT(HeaderBytes)                              /* 18 relocation table (empty) */
    SHORT(0)                                        /* 1A overlay number */
    KEEP(*(.ku_mark))                               /* 1C the program mark */
    . = HeaderBytes;
  }

  .text 0 : AT(HeaderBytes)
  {
    KEEP(*(.ku_start))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_bytes = SIZEOF(.text);
  __code_paragraphs = __code_bytes / 16;

  .data 0 : AT(HeaderBytes + __code_bytes)
  {
    *(.rodata .rodata.*)
    /* A program linked with --defsym=ku_written_data_gap=N writes nothing within N bytes of
       its code, whatever paragraph DOS loads it at: with 4096 no 4 KB page holds both, as a
       processor that translates code takes a slow path for every write into a page with
       translated code. The read-only data is part of the gap. */
    . = MAX(., DEFINED(ku_written_data_gap) ? ku_written_data_gap : 0);
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    . = ALIGN(16);
  }
  __data_file_bytes = SIZEOF(.data);
  __file_bytes = HeaderBytes + __code_bytes + __data_file_bytes;

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
    KEEP(*(.ku_stack))
    . = ALIGN(16);
    __stack_top = .;
  }
  __extra_paragraphs = (__stack_top - __data_file_bytes) / 16;

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__code_bytes <= 0x10000, "the code passes 64 KB")
ASSERT(__stack_top <= 0x10000, "data, .bss and stack pass 64 KB")
ASSERT(SIZEOF(.mz) == HeaderBytes, "the program mark does not fit the header")
