// The emulated PC's copy of a finished frame to its display memory, with the
// clear of the frame's block that follows it.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies `bytes` bytes from `source` to `target`, which must not overlap,
// and then sets those bytes of `source` to `value`. Where the processor runs
// AVX2 both go in one pass, each part of `source` cleared while it is still
// in the cache from being copied, which is faster than a library copy and a
// library fill one after the other.
void copy_and_fill(uint8_t* target, uint8_t* source, uint8_t value,
                   size_t bytes);
