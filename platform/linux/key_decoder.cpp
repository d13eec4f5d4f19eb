#include "platform/linux/key_decoder.h"

// Scan codes of the keys without a character code.
constexpr uint8_t SCAN_F1 = 0x3B;  // F1..F10 are 3Bh..44h
constexpr uint8_t SCAN_F11 = 0x85;
constexpr uint8_t SCAN_F12 = 0x86;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;
constexpr uint8_t SCAN_INSERT = 0x52;
constexpr uint8_t SCAN_DELETE = 0x53;
constexpr uint8_t SCAN_SHIFT_TAB = 0x0F;
// Ctrl-@ (the terminal's NUL byte) is 0 then 03h on the PC as well.
constexpr uint8_t SCAN_CTRL_AT = 0x03;

// Longer than any key's sequence; anything longer is dropped unread.
constexpr int MAX_SEQUENCE = 16;

// Keys named by a letter after ESC O or after ESC [ (xterm, VT100; with
// ESC [ the letter may follow modifier parameters such as "1;5").
static uint8_t scan_code_of_letter(char letter) {
  switch (letter) {
    case 'A':
      return SCAN_UP;
    case 'B':
      return SCAN_DOWN;
    case 'C':
      return SCAN_RIGHT;
    case 'D':
      return SCAN_LEFT;
    case 'H':
      return SCAN_HOME;
    case 'F':
      return SCAN_END;
    case 'P':
      return SCAN_F1;
    case 'Q':
      return SCAN_F1 + 1;
    case 'R':
      return SCAN_F1 + 2;
    case 'S':
      return SCAN_F1 + 3;
    default:
      return 0;
  }
}

// Keys named by a number before '~' (VT220, xterm, rxvt, the Linux console).
static uint8_t scan_code_of_number(int number) {
  switch (number) {
    case 1:
    case 7:
      return SCAN_HOME;
    case 2:
      return SCAN_INSERT;
    case 3:
      return SCAN_DELETE;
    case 4:
    case 8:
      return SCAN_END;
    case 5:
      return SCAN_PAGE_UP;
    case 6:
      return SCAN_PAGE_DOWN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return uint8_t(SCAN_F1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return uint8_t(SCAN_F1 + 5 + number - 17);
    case 23:
      return SCAN_F11;
    case 24:
      return SCAN_F12;
    default:
      return 0;
  }
}

uint8_t scan_code_of_sequence(const char* body, int length) {
  if (length < 2) return 0;
  char last = body[length - 1];
  if (body[0] == 'O') return length == 2 ? scan_code_of_letter(last) : 0;
  if (body[0] != '[') return 0;
  // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
  if (length == 3 && body[1] == '[') {
    return last >= 'A' && last <= 'E' ? uint8_t(SCAN_F1 + last - 'A') : 0;
  }
  // Parameters: digits and ';' only (a modifier after ';' is ignored).
  int number = 0;
  bool in_first = true;
  for (int i = 1; i < length - 1; ++i) {
    char c = body[i];
    if (c == ';') {
      in_first = false;
    } else if (c >= '0' && c <= '9') {
      if (in_first) number = number * 10 + (c - '0');
      if (number > 999) return 0;
    } else {
      return 0;
    }
  }
  if (last == 'Z' && length == 2) return SCAN_SHIFT_TAB;
  // rxvt ends shifted and controlled keys with '$' and '^'.
  if (last == '~' || last == '$' || last == '^') {
    return scan_code_of_number(number);
  }
  return scan_code_of_letter(last);
}

int key_decoder::take(byte_source& input, int timeout_ms) {
  if (!held_back.empty()) {
    int b = held_back.front();
    held_back.pop_front();
    return b;
  }
  if (input_ended) return END_OF_INPUT;
  int b = input.next_byte(timeout_ms);
  if (b == END_OF_INPUT) input_ended = true;
  return b;
}

uint16_t key_decoder::read(byte_source& input) {
  if (pending_scan_code >= 0) {
    uint16_t code = uint16_t(pending_scan_code);
    pending_scan_code = -1;
    return code;
  }
  for (;;) {
    int b = take(input, -1);
    if (b < 0) return ESC_CODE;  // the input has ended
    if (b == 0) {
      pending_scan_code = SCAN_CTRL_AT;
      return 0;
    }
    if (b == ESC_CODE) {
      uint16_t code = after_escape(input);
      if (code != 0xFFFF) return code;
      continue;  // an unknown key's sequence, dropped whole
    }
    if (b >= 0xC2 && b <= 0xF4) drop_utf8_continuation(input, b);
    return uint16_t(b);
  }
}

// After an Esc byte: Esc itself when nothing follows in time, the key of a
// sequence, or, for Esc before an ordinary byte (Alt held down), that byte
// read as a key of its own. 0xFFFF when a sequence was dropped.
uint16_t key_decoder::after_escape(byte_source& input) {
  int introducer = take(input, ESCAPE_WAIT_MS);
  if (introducer < 0) return ESC_CODE;
  if (introducer != '[' && introducer != 'O') {
    held_back.push_front(introducer);
    return 0xFFFF;
  }
  char body[MAX_SEQUENCE];
  int length = 0;
  body[length++] = char(introducer);
  bool complete = false;
  while (length < MAX_SEQUENCE) {
    int b = take(input, ESCAPE_WAIT_MS);
    if (b < 0) break;
    bool console_bracket = introducer == '[' && length == 1 && b == '[';
    bool parameter = introducer == '[' && b >= 0x20 && b <= 0x3F;
    if (console_bracket || parameter) {
      body[length++] = char(b);
      continue;
    }
    if (b >= 0x40 && b <= 0x7E) {
      body[length++] = char(b);
      complete = true;
      break;
    }
    held_back.push_front(b);  // not part of a sequence: the next key
    break;
  }
  if (!complete) {
    // Alt with '[' or 'O' alone reads as that character; a broken
    // sequence is dropped.
    return length == 1 ? uint16_t(introducer) : 0xFFFF;
  }
  uint8_t scan_code = scan_code_of_sequence(body, length);
  if (scan_code == 0) return 0xFFFF;
  pending_scan_code = scan_code;
  return 0;
}

// A character of several UTF-8 bytes is one key: its first byte. The rest
// come at once, so they are waited for as briefly as a sequence.
void key_decoder::drop_utf8_continuation(byte_source& input, int lead) {
  int count = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    int b = take(input, ESCAPE_WAIT_MS);
    if (b < 0) return;
    if ((b & 0xC0) != 0x80) {
      held_back.push_front(b);
      return;
    }
  }
}
