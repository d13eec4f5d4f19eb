// Start-up of ZCUBE.COM. DOS loads the image at offset 100h of a segment
// that CS, DS, ES and SS all hold, gives the program the largest free
// memory block and starts it at the first byte with SP near the top of the
// segment. The linker script puts this code first.
#include "platform/dos/start.h"

// - The compiled code addresses the stack through ESP, so its upper half
//   must be 0.
// - The program keeps its own 64 KiB segment and gives the rest back (ES
//   holds the PSP segment), so that DOS can hand out the two blocks. If
//   DOS could not give it a whole segment, its stack and .bss would not
//   fit: it says so and ends.
// - .bss is not part of the image and may hold anything.
// - Calls into compiled code are 32-bit (calll pushes a 4-byte return).
asm(R"(
  .pushsection .text.start, "ax", @progbits
  .globl start
start:
  movzwl %sp, %esp
  cld
  movb $0x4a, %ah
  movw $0x1000, %bx
  int $0x21
  jc 1f
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  calll dos_main
  movw $0x4c00, %ax
  int $0x21
1:
  movb $0x09, %ah
  movw $not_enough_memory, %dx
  int $0x21
  movw $0x4c01, %ax
  int $0x21
not_enough_memory:
  .ascii "Not enough memory\r\n$"
  .popsection
)");
