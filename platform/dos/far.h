// Reads from memory outside the program's own segment, such as the BIOS
// data area and the interrupt vectors. ES is borrowed and put back, since
// the compiled code relies on ES == DS.
#pragma once

#include <stdint.h>

inline uint8_t far_byte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movb %%es:(%%bx), %0\n\t"
      "popw %%es"
      : "=q"(value)
      : "r"(segment), "b"(offset)
      : "memory");
  return value;
}

inline uint32_t far_dword(uint16_t segment, uint16_t offset) {
  uint32_t value;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "movl %%es:(%%bx), %0\n\t"
      "popw %%es"
      : "=r"(value)
      : "r"(segment), "b"(offset)
      : "memory");
  return value;
}
