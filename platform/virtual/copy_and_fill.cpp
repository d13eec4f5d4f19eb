/*
 * Copies a block and then overwrites its source with one byte value. The processor is asked once,
 * at program start, whether it has AVX2; copy_and_fill then takes the vector loop or the two
 * library calls, with the same result.
 */
#include "platform/virtual/copy_and_fill.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZCUBE_COPY_AND_FILL_AVX2 1
#endif

namespace {

// The copy and then the fill, each by the library.
void copy_then_fill(uint8_t* target, uint8_t* source, uint8_t value,
                    size_t bytes) {
  std::memcpy(target, source, bytes);
  std::memset(source, value, bytes);
}

#if defined(ZCUBE_COPY_AND_FILL_AVX2)

constexpr size_t STRIDE = 64;

// The attribute allows AVX2 instructions in this function alone, so it may be called only when
// HAS_AVX2 is true.
__attribute__((target("avx2"))) void copy_and_fill_avx2(uint8_t* target,
                                                        uint8_t* source,
                                                        uint8_t value,
                                                        size_t bytes) {
  const __m256i fill = _mm256_set1_epi8(char(value));
  size_t at = 0;
  for (; at + STRIDE <= bytes; at += STRIDE) {
    __m256i* from = reinterpret_cast<__m256i*>(source + at);
    __m256i* to = reinterpret_cast<__m256i*>(target + at);
    // Both halves are loaded before the fill below overwrites them.
    const __m256i low = _mm256_loadu_si256(from);
    const __m256i high = _mm256_loadu_si256(from + 1);
    _mm256_storeu_si256(to, low);
    _mm256_storeu_si256(to + 1, high);
    _mm256_storeu_si256(from, fill);
    _mm256_storeu_si256(from + 1, fill);
  }
  // The last 0 to 63 bytes: for 100 bytes the loop runs once and leaves 36.
  copy_then_fill(target + at, source + at, value, bytes - at);
}

bool runs_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Until this initializer has run it reads false, which selects the library path.
const bool HAS_AVX2 = runs_avx2();

#endif

}  // namespace

void copy_and_fill(uint8_t* target, uint8_t* source, uint8_t value,
                   size_t bytes) {
#if defined(ZCUBE_COPY_AND_FILL_AVX2)
  if (HAS_AVX2) {
    copy_and_fill_avx2(target, source, value, bytes);
    return;
  }
#endif
  copy_then_fill(target, source, value, bytes);
}
