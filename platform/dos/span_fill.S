// ZCUBE.COM's span filler: the runs of triangles' rows by hand, the same
// pixels as draw_span at a fraction of the instructions, which is what a PC
// of the period (and DOSBox, which charges one cycle per instruction) pays
// for. The row walk (row_walk.S) calls one of three entries per run, by
// what it knows of the half's rows (ROWS_*, row_walk.h): runs known to lie
// on the raster's columns are not clipped, and runs known to be drawable
// end to end are not tested against the drawable window
// (raster/drawable_window.h).
//
// Per run:
// - The drawable window (shade 0..127) is decided once. The running depth
//   is linear along a run, so the columns whose shade lies in the window
//   form one interval, found with at most two divisions; when both end
//   depths lie in the window, so does every column between them.
// - Only that interval is visited, by one fully unrolled body of 320
//   pixels entered at the pixel that leaves as many as the interval holds.
//   The shade and the fraction of the running depth live in registers:
//   stepping is an add and a subtract-with-borrow, a pixel costs six
//   instructions when drawn and four when the depth test keeps the old one.
// - Runs of 32768 columns or more, where the 16-bit width wraps and the
//   depth may pass the window more than once, go to draw_span.
//
// The interval. With V(k) = D(k) + 127 * 65536 (mod 2^32), D(k) the running
// depth (counted from SHADE_OF_DEPTH_0, below) at the k-th column of the
// part on the raster and s the step, a column is drawn when V(k) < 2^23,
// and V(k) = V(0) + k * s in wrapping 32-bit arithmetic. The step is truncated toward zero, so over a whole run
// |s| * width <= |depth difference| * 65536 <= 2^31: V moves less than half
// way round, passes 2^32 (or 0) at most once and meets [0, 2^23) at most
// once. In unsigned arithmetic, for s > 0:
//   V(0) < 2^23:  first 0,  last (2^23 - 1 - V(0)) / s
//   V(0) >= 2^23: first (2^32 - 1 - V(0)) / s + 1,
//                 last (2^32 - 1 - V(0) + 2^23) / s
// and for s < 0, with t = -s:
//   V(0) < 2^23:  first 0,  last V(0) / t
//   V(0) >= 2^23: first (V(0) - 2^23) / t + 1,  last V(0) / t
// each last then held to the part's last column; s = 0 draws all of it or
// nothing. No dividend exceeds 2^32 - 1.
#include "platform/dos/assembler_checks.inc"
#include "raster/drawable_window.h"

  .code16
  .section .text.span_fill, "ax", @progbits

// The shade rule, from raster/drawable_window.h: shades 0..NEAREST_SHADE,
// depth floors NEAREST_DEPTH..FARTHEST_DEPTH. The running depth is counted
// from SHADE_OF_DEPTH_0 (span_step), so that the shade is its negated floor
// and the window, counted so, -NEAREST_SHADE..0 as the interval above has
// it; WINDOW_SPAN is the window's width in 16.16 depth, 2^23.
// span_test_window tests both ends at once with a mask, which takes
// NEAREST_SHADE + 1 to be a power of two and FARTHEST_SHADE to be 0; the
// bodies' shade in AL takes NEAREST_SHADE to be the signed byte's largest.
  .set SHADE_OF_DEPTH_0, ZCUBE_SHADE_OF_DEPTH_0
  .set NEAREST_SHADE, ZCUBE_NEAREST_SHADE
  .set NEAREST_DEPTH, SHADE_OF_DEPTH_0 - NEAREST_SHADE
  .set FARTHEST_DEPTH, SHADE_OF_DEPTH_0 - ZCUBE_FARTHEST_SHADE
  .set WINDOW_SPAN, (NEAREST_SHADE + 1) << 16
  .if ZCUBE_FARTHEST_SHADE != 0 || NEAREST_SHADE != 127
  .error "span_fill.S takes the window's shades to be 0..127"
  .endif

// The unrolled pixel body. Body r (r = 320 down to 1) draws the pixel r
// columns before the end of the interval, at DI + SPAN_BIAS - r, with
// AL = shade, AH = low byte of the step's integer part, DX = fraction of the
// running depth, BX = fraction of the step. DI is biased so that every
// displacement takes 16 bits and every body the same 21 bytes.
  .set SPAN_BIAS, 512
  .set SPAN_BODY_BYTES, 21
  .set SPAN_BODIES, 320

// Every entry below draws one run, called with a near call. In: AX = x1,
// DX = depth1, CX = x2, BX = depth2, SI = row offset (y * 320, the row on
// the raster). Every general register may change.

// Orders the ends of a run whose columns both lie on the raster. Out:
// AX = left column, DX = its depth, BX = the right end's depth, DI = width;
// to 9f when both ends share a column.
.macro span_order_on_raster
  movw %cx, %di
  subw %ax, %di
  jz 9f
  jg 1f
  xchgw %ax, %cx
  xchgw %dx, %bx
  negw %di
1:
.endm

// A left end exactly on the depth-0 plane is pushed behind it (PUSHED_DEPTH
// in raster/run.h, which is 0: the test below).
.macro span_push_left
  testw %dx, %dx
  jnz 2f
  incw %dx
2:
.endm

// To `outside` unless both end depths lie in NEAREST_DEPTH..FARTHEST_DEPTH
// (with which every column between them is drawable).
.macro span_test_window outside
  leaw -NEAREST_DEPTH(%bx), %cx
  movw %dx, %bp
  addw $-NEAREST_DEPTH, %bp
  orw %bp, %cx
  testw $0xffff & ~NEAREST_SHADE, %cx
  jnz \outside
.endm

// To 9f when both end depths lie behind the window: the running depth stays
// between them.
.macro span_test_behind
  .if FARTHEST_DEPTH == 0
  testw %dx, %dx
  .else
  cmpw $FARTHEST_DEPTH, %dx
  .endif
  jle 3f
  .if FARTHEST_DEPTH == 0
  testw %bx, %bx
  .else
  cmpw $FARTHEST_DEPTH, %bx
  .endif
  jg 9f
3:
.endm

// The step and the running depth at the left end. In: AX = left column,
// DX = its depth, BX = the right end's depth, DI = width (1..32767). Out:
// EAX = EBX = step, EDX = running depth counted from SHADE_OF_DEPTH_0,
// BP = left column.
.macro span_step
  movw %ax, %bp
  movw %dx, %cx
  subw %dx, %bx
  movl %ebx, %eax
  shll $16, %eax
  cltd
  movzwl %di, %edi
  idivl %edi
  movl %eax, %ebx
  movl %ecx, %edx
  .if SHADE_OF_DEPTH_0 != 0
  subw $SHADE_OF_DEPTH_0, %dx
  .endif
  shll $16, %edx
.endm

// Narrows the run to the raster's columns. In: as span_step leaves, DI =
// width. Out: EDX = running depth at the first column on the raster, SI =
// its offset, CX = columns on the raster - 1; to 9f when none.
.macro span_clip
  leaw (%bp,%di), %cx
  cmpw $319, %cx
  jle 4f
  movw $319, %cx
4:
  testw %bp, %bp
  jns 5f
  movw %bp, %di
  negw %di
  movzwl %di, %edi
  imull %ebx, %edi
  addl %edi, %edx
  xorw %bp, %bp
5:
  subw %bp, %cx
  jl 9f
  addw %bp, %si
.endm

// Draws the interval. In: CX = its columns - 1 (0..319), SI = offset of its
// first pixel, EDX = running depth there, EAX = EBX = step.
.macro span_draw
  addw %cx, %si
  leaw 1-SPAN_BIAS(%si), %di
  imulw $-SPAN_BODY_BYTES, %cx, %si
  addw $span_bodies_end - SPAN_BODY_BYTES, %si
  shrl $8, %eax
  roll $16, %edx
  movb %dl, %al
  negb %al
  roll $16, %edx
  callw *%si
.endm

// A run on any row, SI = y: for draw_span_dos.
span_run:
  cmpw $200, %si
  jae 9f
  imulw $320, %si, %si

// A run whose columns may lie anywhere (ROWS_ANYWHERE).
  .globl span_row_anywhere
span_row_anywhere:
  cmpw %cx, %ax
  jle 1f
  xchgw %ax, %cx
  xchgw %dx, %bx
1:
  movw %cx, %di
  subw %ax, %di
  jz 9f
  js span_wide
  span_push_left
  span_test_window 6f
  span_step
  span_clip
  span_draw
9:
  retw
6:
  span_test_behind
  span_step
  span_clip
  jmp span_window

// A run whose columns both lie on the raster, 0..319 (ROWS_ON_RASTER).
  .globl span_row_on_raster
span_row_on_raster:
  span_order_on_raster
  span_push_left
  span_test_window 6f
  addw %ax, %si
  span_step
  movw %di, %cx
  span_draw
9:
  retw
6:
  span_test_behind
  addw %ax, %si
  span_step
  movw %di, %cx
  jmp span_window

// A run whose columns lie on the raster and whose end depths lie in the
// window and not at the pushed depth (ROWS_DRAWABLE): neither test nor push.
  .globl span_row_drawable
span_row_drawable:
  span_order_on_raster
  addw %ax, %si
  span_step
  movw %di, %cx
  span_draw
9:
  retw

// Some column may lie outside the window: find the interval and draw it.
// In: EBX = step, EDX = running depth at the first column, SI = its offset,
// CX = columns - 1.
span_window:
  movzwl %cx, %ebp
  movl %edx, %edi
  addl $NEAREST_SHADE << 16, %edi
  xorl %ecx, %ecx
  testl %ebx, %ebx
  js 6f
  jz 5f
  cmpl $WINDOW_SPAN, %edi
  jae 4f
  movl $WINDOW_SPAN - 1, %eax
  subl %edi, %eax
  xorl %edx, %edx
  divl %ebx
  jmp 8f
4:
  movl %edi, %eax
  notl %eax
  xorl %edx, %edx
  divl %ebx
  leal 1(%eax), %ecx
  cmpl %ecx, %ebp
  jb 9f
  movl %edi, %eax
  notl %eax
  addl $WINDOW_SPAN, %eax
  xorl %edx, %edx
  divl %ebx
  jmp 8f
5:
  cmpl $WINDOW_SPAN, %edi
  jae 9f
  movl %ebp, %eax
  jmp 8f
6:
  negl %ebx
  cmpl $WINDOW_SPAN, %edi
  jb 7f
  movl %edi, %eax
  subl $WINDOW_SPAN, %eax
  xorl %edx, %edx
  divl %ebx
  leal 1(%eax), %ecx
  cmpl %ecx, %ebp
  jb 9f
7:
  movl %edi, %eax
  xorl %edx, %edx
  divl %ebx
  negl %ebx
8:
  cmpl %ebp, %eax
  jbe 1f
  movl %ebp, %eax
1:
  subl %ecx, %eax
  jb 9f
  addw %cx, %si
  imull %ebx, %ecx
  leal -(NEAREST_SHADE << 16)(%edi,%ecx), %edx
  movw %ax, %cx
  movl %ebx, %eax
  span_draw
9:
  retw

// Runs of 32768 columns or more, given to draw_span as they came (in either
// order, each column with its own depth): draw_wide_span(x1, depth1, x2,
// depth2, y), the first three in EAX, EDX and ECX.
span_wide:
  movw %dx, %bp
  movw %ax, %di
  movw %si, %ax
  xorw %dx, %dx
  movw $320, %si
  divw %si
  movswl %ax, %esi
  movswl %di, %eax
  movswl %bp, %edx
  movswl %cx, %ecx
  movswl %bx, %ebx
  pushl %esi
  pushl %ebx
  calll draw_wide_span
  addl $8, %esp
  retw

span_bodies:
  .set span_r, SPAN_BODIES
  .rept SPAN_BODIES
  cmpb %al, %fs:SPAN_BIAS-span_r(%di)
  jg 1f
  movb %al, %fs:SPAN_BIAS-span_r(%di)
  movb %al, %gs:SPAN_BIAS-span_r(%di)
1:
  addw %bx, %dx
  sbbb %ah, %al
  .set span_r, span_r - 1
  .endr
span_bodies_end:
  retw
// span_draw enters the bodies by their count from the end, so each must be
// SPAN_BODY_BYTES long.
  check_equal span_bodies_end - span_bodies, SPAN_BODIES * SPAN_BODY_BYTES

// void draw_span_dos(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
//                    int16_t y), with the first three in EAX, EDX and ECX
// (span_fill.h).
  .globl draw_span_dos
draw_span_dos:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movw %sp, %bp
  movw 20(%bp), %bx
  movw 24(%bp), %si
  callw span_run
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  retl

