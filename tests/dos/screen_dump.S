// SCRDUMP.COM: writes what the text screen shows to SCREEN.TXT on the
// current drive, for a test to read after DOSBox has ended: the BIOS video
// mode (one byte from 0040:0049), then the 80x25 character and attribute
// pairs of page 0 at B800:0000.
  .code16
  .globl start
start:
  movw $0x3c00, %ax            // create SCREEN.TXT
  xorw %cx, %cx
  movw $file_name, %dx
  int $0x21
  jc done
  movw %ax, %bx
  pushw %ds
  movw $0x40, %ax              // the mode byte
  movw %ax, %ds
  movw $0x49, %dx
  movw $1, %cx
  movb $0x40, %ah
  int $0x21
  movw $0xb800, %ax            // the screen
  movw %ax, %ds
  xorw %dx, %dx
  movw $4000, %cx
  movb $0x40, %ah
  int $0x21
  popw %ds
  movb $0x3e, %ah              // close
  int $0x21
done:
  movw $0x4c00, %ax
  int $0x21
file_name:
  .asciz "SCREEN.TXT"
