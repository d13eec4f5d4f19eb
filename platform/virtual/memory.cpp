/*
 * Hands out aligned blocks and keeps each one, released or not, until the device itself goes.
 * Since a released block is only marked, its address isn't reused and a second release can be
 * recognised.
 */
#include "platform/virtual/memory.h"

#include <cstring>
#include <new>

// What a freshly obtained block holds: anything. A pattern makes reliance
// on it visible.
constexpr uint8_t UNDEFINED_BYTE = 0xA5;

// Memory from an aligned new must go back through the delete with the same alignment.
void memory_device::block_delete::operator()(uint8_t* bytes) const {
  ::operator delete[](bytes, std::align_val_t(EMULATED_BLOCK_ALIGNMENT));
}

uint8_t* memory_device::allocate() {
  ++requests;
  // The failed request adds no block, so later block numbers in the report fall behind the request
  // count.
  if (requests == failing_request) return nullptr;
  block fresh{std::unique_ptr<uint8_t[], block_delete>(new (std::align_val_t(
      EMULATED_BLOCK_ALIGNMENT)) uint8_t[EMULATED_BLOCK_BYTES])};
  std::memset(fresh.bytes.get(), UNDEFINED_BYTE, EMULATED_BLOCK_BYTES);
  uint8_t* bytes = fresh.bytes.get();
  blocks.push_back(std::move(fresh));
  return bytes;
}

void memory_device::release(uint8_t* bytes) {
  for (block& held : blocks) {
    if (held.bytes.get() != bytes) continue;
    if (held.released)
      problems.push_back("block released twice");
    else
      held.released = true;
    return;
  }
  problems.push_back("release of memory that is not a block");
}

int memory_device::blocks_held() const {
  int held = 0;
  for (const block& b : blocks) held += b.released ? 0 : 1;
  return held;
}

std::vector<std::string> memory_device::report() const {
  std::vector<std::string> all = problems;
  for (size_t i = 0; i < blocks.size(); ++i)
    if (!blocks[i].released)
      all.push_back("block " + std::to_string(i + 1) + " not released");
  return all;
}
