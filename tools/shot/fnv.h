// FNV-1a, 64 bits, one byte at a time: the hash the sweep prints.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325u;
constexpr uint64_t FNV_PRIME = 0x100000001b3u;

// Continues `hash` over `count` bytes; start from FNV_OFFSET_BASIS.
inline uint64_t fnv1a(uint64_t hash, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= FNV_PRIME;
  }
  return hash;
}
