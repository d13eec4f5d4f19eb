// Turns the bytes a terminal sends into the key codes of a PC keyboard read:
// a character code 0..255, or 0 followed by a scan code for a key without
// one (arrows, function and editing keys), as the BIOS gives them.
#pragma once

#include <cstdint>
#include <deque>

// How long the rest of an escape sequence may take to arrive after its
// first byte; a lone Esc is told from the start of a sequence by it.
constexpr int ESCAPE_WAIT_MS = 25;

constexpr uint16_t ESC_CODE = 27;

// What the terminal gives: one byte, or that none came in time, or that
// the input has ended.
constexpr int NO_BYTE_IN_TIME = -1;
constexpr int END_OF_INPUT = -2;

struct byte_source {
  virtual ~byte_source() = default;
  // The next byte 0..255; waits at most `timeout_ms` (forever when
  // negative) and then gives NO_BYTE_IN_TIME, or END_OF_INPUT.
  virtual int next_byte(int timeout_ms) = 0;
};

// The scan code of the key an escape sequence stands for, or 0 when it is
// not one of the keys known here. `body` is the sequence after its Esc, for
// instance "[A", "OP", "[15~", "[1;5C".
uint8_t scan_code_of_sequence(const char* body, int length);

struct key_decoder {
  std::deque<int> held_back;  // bytes read ahead that begin the next key
  int pending_scan_code = -1;
  bool input_ended = false;

  // One key, as a PC keyboard read yields it. End of input reads as Esc.
  uint16_t read(byte_source& input);

 private:
  int take(byte_source& input, int timeout_ms);
  uint16_t after_escape(byte_source& input);
  void drop_utf8_continuation(byte_source& input, int lead);
};
