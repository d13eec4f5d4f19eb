// ZCUBE.COM's row walk: the rows of one half of a triangle by hand, each
// run handed to the span filler (span_fill.S) through the entry that the
// half's kind allows (ROWS_*, row_walk.h), and a half known to lie behind
// the depth-0 plane not drawn at all. Rows off the raster are skipped.
#include "platform/dos/row_walk.h"

#include "platform/dos/assembler_checks.inc"

  .code16
  .section .text.row_walk, "ax", @progbits

// void walk_rows_dos(edge& long_edge, edge& short_edge, int16_t top,
//                    int16_t bottom, rows_kind kind), the edges' addresses
// in EAX and EDX, top in ECX, bottom and kind on the stack above the 32-bit
// return address. An edge is four double words (EDGE_*): column, depth and
// their steps. Rows off the raster are not visited: the edges are moved on
// by whole multiples of their steps instead, which in wrapping 32-bit
// arithmetic is the same as adding them row by row.
  .globl walk_rows_dos
walk_rows_dos:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movw %sp, %bp
  movw 20(%bp), %di
  cmpw %di, %cx
  jge 9f
  movw 24(%bp), %bx
  shlw %bx
  movw rows_entries(%bx), %bx
  movw %bx, rows_entry
  movw %ax, %si
  movw %dx, %bx
  movw %si, rows_long
  movw %bx, rows_short
  movl EDGE_X(%si), %eax
  movl %eax, rows_values
  movl EDGE_DEPTH(%si), %eax
  movl %eax, rows_values+4
  movl EDGE_X(%bx), %eax
  movl %eax, rows_values+8
  movl EDGE_DEPTH(%bx), %eax
  movl %eax, rows_values+12
  movl EDGE_X_STEP(%si), %eax
  movl %eax, rows_steps
  movl EDGE_DEPTH_STEP(%si), %eax
  movl %eax, rows_steps+4
  movl EDGE_X_STEP(%bx), %eax
  movl %eax, rows_steps+8
  movl EDGE_DEPTH_STEP(%bx), %eax
  movl %eax, rows_steps+12
  // Where both edges end: every row's steps added.
  movw %di, %ax
  subw %cx, %ax
  movzwl %ax, %eax
  call rows_move_edges
  cmpw $0, rows_entry
  je 9f
  // The rows on the raster: from max(top, 0) to min(bottom, 200).
  cmpw $200, %di
  jle 1f
  movw $200, %di
1:
  xorw %ax, %ax
  testw %cx, %cx
  jns 2f
  subw %cx, %ax
  xorw %cx, %cx
2:
  cmpw %di, %cx
  jge 9f
  subw %cx, %di
  imulw $320, %cx, %cx
  movw %cx, rows_offset
  movw %di, rows_left
  movzwl %ax, %eax
  testw %ax, %ax
  jz 3f
  movw $rows_values, %si
  call rows_move
3:
  movw rows_values+2, %ax
  movw rows_values+6, %dx
  movw rows_values+10, %cx
  movw rows_values+14, %bx
  movw rows_offset, %si
  callw *rows_entry
  movl rows_steps, %eax
  addl %eax, rows_values
  movl rows_steps+4, %eax
  addl %eax, rows_values+4
  movl rows_steps+8, %eax
  addl %eax, rows_values+8
  movl rows_steps+12, %eax
  addl %eax, rows_values+12
  addw $320, rows_offset
  decw rows_left
  jnz 3b
9:
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  retl

  .section .rodata.row_walk, "a", @progbits
// The span entry (span_fill.S) for each kind of half, a near address at
// its number; none for a half with nothing to draw.
.macro rows_entry kind, entry
  .org rows_entries + \kind * 2
  .word \entry
.endm
rows_entries:
  rows_entry ROWS_ANYWHERE, span_row_anywhere
  rows_entry ROWS_ON_RASTER, span_row_on_raster
  rows_entry ROWS_DRAWABLE, span_row_drawable
  rows_entry ROWS_BEHIND, 0
rows_entries_end:
  check_equal rows_entries_end - rows_entries, ROWS_KINDS * 2
  .section .text.row_walk, "ax", @progbits

// Moves the edges in memory (rows_long, rows_short) on by EAX rows.
rows_move_edges:
  movw rows_long, %si
  call rows_move_edge
  movw rows_short, %si
// Moves the edge at SI on by EAX rows.
rows_move_edge:
  movl %eax, %edx
  imull EDGE_X_STEP(%si), %edx
  addl %edx, EDGE_X(%si)
  movl %eax, %edx
  imull EDGE_DEPTH_STEP(%si), %edx
  addl %edx, EDGE_DEPTH(%si)
  retw

// Moves the four values at SI (rows_values) on by EAX rows of rows_steps.
rows_move:
  movw $rows_steps, %bx
  movw $4, %cx
1:
  movl %eax, %edx
  imull (%bx), %edx
  addl %edx, (%si)
  addw $4, %si
  addw $4, %bx
  loop 1b
  retw

  .section .bss.row_walk, "aw", @nobits
  .p2align 2
// Long-edge column and depth, short-edge column and depth, in 16.16.
rows_values:
  .skip 16
rows_steps:
  .skip 16
rows_long:
  .skip 2
rows_short:
  .skip 2
rows_entry:
  .skip 2
rows_offset:
  .skip 2
rows_left:
  .skip 2
