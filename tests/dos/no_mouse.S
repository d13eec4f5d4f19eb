// NOMOUSE.COM: clears the vector of INT 33h, as on a PC without a mouse
// driver, for the programs run after it.
  .code16
  .globl start
start:
  xorw %ax, %ax
  movw %ax, %es
  movw %ax, %es:0xcc
  movw %ax, %es:0xce
  movw $0x4c00, %ax
  int $0x21
