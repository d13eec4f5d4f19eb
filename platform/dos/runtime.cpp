// The memory routines that the compiler may call even in freestanding
// code (for struct copies and clears). Every near pointer is an offset in
// the program's one segment, and ES == DS, so the string instructions
// work on them directly.
#include <stddef.h>

extern "C" {

void* memset(void* destination, int value, size_t count) {
  void* to = destination;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
  return destination;
}

void* memcpy(void* destination, const void* source, size_t count) {
  void* to = destination;
  asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  if (destination <= source || count == 0) {
    return memcpy(destination, source, count);
  }
  // Overlapping with the destination above: copy from the top down.
  void* to = static_cast<char*>(destination) + count - 1;
  const void* from = static_cast<const char*>(source) + count - 1;
  asm volatile(
      "std\n\t"
      "rep movsb\n\t"
      "cld"
      : "+D"(to), "+S"(from), "+c"(count)
      :
      : "memory");
  return destination;
}

int memcmp(const void* first, const void* second, size_t count) {
  const unsigned char* a = static_cast<const unsigned char*>(first);
  const unsigned char* b = static_cast<const unsigned char*>(second);
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

}  // extern "C"
