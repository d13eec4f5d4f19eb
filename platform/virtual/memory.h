// Memory blocks of 65536 bytes. The n-th request can be made to fail, and
// misuse (a block released twice, one never released) is reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr size_t EMULATED_BLOCK_BYTES = 65536;
// Blocks start on a cache line, as a DOS block starts a segment of its own:
// the x86 fast paths (raster/x86/) draw groups of 32 bytes that start on
// multiples of 32 within a block, which then never straddle two lines.
constexpr size_t EMULATED_BLOCK_ALIGNMENT = 64;

struct memory_device {
  struct block_delete {
    void operator()(uint8_t* bytes) const;
  };
  struct block {
    std::unique_ptr<uint8_t[], block_delete> bytes;
    bool released = false;
  };
  std::vector<block> blocks;
  int requests = 0;
  int failing_request = 0;  // 1 for the first request; 0 for none
  std::vector<std::string> problems;

  uint8_t* allocate();
  void release(uint8_t* bytes);
  int blocks_held() const;
  // Problems so far plus every block still held.
  std::vector<std::string> report() const;
};
