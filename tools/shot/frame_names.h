// The names of a run's frames in a folder: frame-0000.png, frame-0001.png,
// ..., the number zero-padded to a width that fits the run, so that the
// names sort in the order the frames were shown.
#pragma once

#include <cstddef>
#include <cstring>

constexpr char FRAME_PREFIX[] = "frame-";
constexpr char FRAME_SUFFIX[] = ".png";
constexpr int FRAME_NUMBER_MIN_WIDTH = 4;
// "frame-", up to 20 digits, ".png" and the terminating zero.
constexpr size_t FRAME_NAME_SIZE = 32;

// The digits the largest frame number of a run of `frames` frames needs,
// at least FRAME_NUMBER_MIN_WIDTH.
inline int frame_number_width(size_t frames) {
  int width = 1;
  for (size_t last = frames > 0 ? frames - 1 : 0; last >= 10; last /= 10)
    ++width;
  return width > FRAME_NUMBER_MIN_WIDTH ? width : FRAME_NUMBER_MIN_WIDTH;
}

// Writes the name of frame `index` into `name` (FRAME_NAME_SIZE bytes).
// Uses nothing but the arguments, so a signal handler may call it.
inline void format_frame_name(char* name, size_t index, int width) {
  char digits[21];
  int count = 0;
  do {
    digits[count++] = char('0' + index % 10);
    index /= 10;
  } while (index > 0 && count < 20);
  if (width > 20) width = 20;
  size_t at = 0;
  for (const char* p = FRAME_PREFIX; *p; ++p) name[at++] = *p;
  for (int pad = count; pad < width; ++pad) name[at++] = '0';
  while (count > 0) name[at++] = digits[--count];
  for (const char* p = FRAME_SUFFIX; *p; ++p) name[at++] = *p;
  name[at] = '\0';
}

// Whether `name` is one this program gives a frame: FRAME_PREFIX, four
// digits or more, FRAME_SUFFIX. The digits are at `digits`, `count` of them.
inline bool frame_number_of(const char* name, const char*& digits,
                            size_t& count) {
  const size_t prefix = sizeof FRAME_PREFIX - 1;
  const size_t suffix = sizeof FRAME_SUFFIX - 1;
  size_t length = std::strlen(name);
  if (length < prefix + FRAME_NUMBER_MIN_WIDTH + suffix ||
      std::strncmp(name, FRAME_PREFIX, prefix) != 0 ||
      std::strcmp(name + length - suffix, FRAME_SUFFIX) != 0)
    return false;
  digits = name + prefix;
  count = length - prefix - suffix;
  for (size_t i = 0; i < count; ++i)
    if (digits[i] < '0' || digits[i] > '9') return false;
  return true;
}

inline bool is_frame_name(const char* name) {
  const char* digits;
  size_t count;
  return frame_number_of(name, digits, count);
}
