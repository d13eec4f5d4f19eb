// zcube-trig-tables OUTPUT: writes the trigonometry tables that this
// build's own start-up computes (build_trig_tables) as a C++ header, for the
// DOS program to carry instead of computing them with a coprocessor.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "geometry/trig.h"

namespace {

bool write_table(std::FILE* out, const char* name,
                 const int16_t table[ANGLE_STEPS]) {
  std::fprintf(out, "inline constexpr int16_t %s[ANGLE_STEPS] = {", name);
  for (uint16_t a = 0; a < ANGLE_STEPS; ++a)
    std::fprintf(out, "%s%d,", a % 16 ? " " : "\n    ", table[a]);
  return std::fprintf(out, "\n};\n") > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zcube-trig-tables OUTPUT\n");
    return 2;
  }
  int16_t cos_table[ANGLE_STEPS], sin_table[ANGLE_STEPS];
  build_trig_tables(cos_table, sin_table);

  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "zcube-trig-tables: %s: %s\n", argv[1],
                 std::strerror(errno));
    return 1;
  }
  std::fprintf(out,
               "// Written by zcube-trig-tables: build_trig_tables' values "
               "on the build machine.\n"
               "#pragma once\n\n#include \"geometry/trig.h\"\n\n");
  bool written = write_table(out, "COS_VALUES", cos_table) &&
                 write_table(out, "SIN_VALUES", sin_table);
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "zcube-trig-tables: %s: could not be written\n",
                 argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
