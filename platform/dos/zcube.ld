/* A .COM image: loaded at offset 100h of its segment and started at its
   first byte; code, data and .bss share the segment with the stack at its
   top. */
ENTRY(start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Nothing runs static constructors. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors would never run")
/* The stack grows down from FFFEh: leave it 16 KiB. */
ASSERT(__bss_end <= 0xC000, ".bss leaves too little room for the stack")
