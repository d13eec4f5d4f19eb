#include "raster/x86/choice.h"

#include "raster/triangle_rows.h"
#include "raster/x86/rows_32.h"
#include "raster/x86/span_16.h"

// The one place where the processor decides how rows are drawn.

namespace {

// Whether the processor runs AVX2; asked once, before main.
bool runs_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

const bool HAS_AVX2 = runs_avx2();
bool groups_of_32 = HAS_AVX2;

}  // namespace

bool set_span_group_width(int16_t columns) {
  if (columns == 16) {
    groups_of_32 = false;
    return true;
  }
  if (columns == 32 && HAS_AVX2) {
    groups_of_32 = true;
    return true;
  }
  return false;
}

void draw_triangle_rows(const triangle_rows& rows) {
  if (groups_of_32)
    draw_triangle_rows_32(rows);
  else
    walk_triangle_rows<draw_span_16>(rows);
}
