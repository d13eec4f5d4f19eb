// The terminal's bytes as PC key codes: escape sequences, a lone Esc, UTF-8
// characters and the end of the input.
#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Feeds scripted bytes to key_decoder and compares the keys it returns with the expected PC codes.
// typed_bytes plays the terminal: it hands out its list one entry at a time, turns PAUSE into a
// timeout and reports the end of the input once the list is used up. read_keys drives one decoder
// over such an input for a given number of reads. A special key takes two of those reads, 0 and
// then its scan code, so the counts in the tests are reads, not key presses.
constexpr int PAUSE = -100;  // more than ESCAPE_WAIT_MS without a byte

// Bytes as a terminal sends them; PAUSE marks a gap longer than the wait
// for the rest of a sequence. After the last byte the input ends.
struct typed_bytes final : byte_source {
  // Held as int so that the negative PAUSE can sit among the byte values 0 to 255.
  std::vector<int> bytes;
  size_t next = 0;
  int waits_with_timeout = 0;

  explicit typed_bytes(std::vector<int> typed) : bytes(std::move(typed)) {}

  // A negative timeout_ms means no limit. A timed read that meets a PAUSE uses it up and reports
  // NO_BYTE_IN_TIME, so the next read gets what lies behind the gap.
  int next_byte(int timeout_ms) override {
    if (timeout_ms >= 0) ++waits_with_timeout;
    while (next < bytes.size() && bytes[next] == PAUSE) {
      if (timeout_ms >= 0) {
        ++next;
        return NO_BYTE_IN_TIME;
      }
      ++next;  // a read without a time limit waits the gap out
    }
    // next stays put here, so each further read reports the end again.
    if (next == bytes.size()) return END_OF_INPUT;
    return bytes[next++];
  }
};

// For ASCII text only: where char is signed, a byte from 0x80 up would turn negative, so the UTF-8
// tests list their bytes as numbers.
std::vector<int> bytes_of(const std::string& text) {
  return std::vector<int>(text.begin(), text.end());
}

// One decoder serves the whole count, because a scan code still owed after a 0 is kept inside it
// between reads.
std::vector<uint16_t> read_keys(typed_bytes& input, int count) {
  key_decoder decoder;
  std::vector<uint16_t> keys;
  for (int i = 0; i < count; ++i) keys.push_back(decoder.read(input));
  return keys;
}

struct sequence_case {
  const char* name;
  const char* bytes;  // after the Esc
  uint8_t scan_code;
};

void PrintTo(const sequence_case& c, std::ostream* out) { *out << c.name; }

class SequenceTest : public testing::TestWithParam<sequence_case> {};

// For Up the input is 1B 5B 41 78 and the keys are 0, 0x48, 'x'. The trailing x shows that the
// decoder took the whole sequence and nothing beyond it.
TEST_P(SequenceTest, IsZeroThenScanCodeThenNextKey) {
  const sequence_case& c = GetParam();
  typed_bytes input(bytes_of(std::string("\x1b") + c.bytes + "x"));
  EXPECT_EQ(read_keys(input, 3), (std::vector<uint16_t>{0, c.scan_code, 'x'}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SequenceTest,
    testing::Values(
        sequence_case{"Up", "[A", 0x48}, sequence_case{"Down", "[B", 0x50},
        sequence_case{"Right", "[C", 0x4D}, sequence_case{"Left", "[D", 0x4B},
        sequence_case{"UpApplication", "OA", 0x48},
        sequence_case{"CtrlLeft", "[1;5D", 0x4B},
        sequence_case{"HomeXterm", "[H", 0x47},
        sequence_case{"HomeVt", "[1~", 0x47},
        sequence_case{"HomeRxvt", "[7~", 0x47},
        sequence_case{"EndSs3", "OF", 0x4F},
        sequence_case{"EndVt", "[4~", 0x4F},
        sequence_case{"Insert", "[2~", 0x52},
        sequence_case{"Delete", "[3~", 0x53},
        sequence_case{"ShiftDelete", "[3;2~", 0x53},
        sequence_case{"PageUp", "[5~", 0x49},
        sequence_case{"PageDown", "[6~", 0x51}, sequence_case{"F1", "OP", 0x3B},
        sequence_case{"F4", "OS", 0x3E}, sequence_case{"F1Vt", "[11~", 0x3B},
        sequence_case{"ShiftF2", "[1;2Q", 0x3C},
        sequence_case{"F1Console", "[[A", 0x3B},
        sequence_case{"F5Console", "[[E", 0x3F},
        sequence_case{"F5", "[15~", 0x3F}, sequence_case{"F6", "[17~", 0x40},
        sequence_case{"F10", "[21~", 0x44}, sequence_case{"F11", "[23~", 0x85},
        sequence_case{"F12", "[24~", 0x86},
        sequence_case{"ShiftTab", "[Z", 0x0F}),
    [](const testing::TestParamInfo<sequence_case>& info) {
      // googletest builds the test's name from this, so the names must be unique and free of
      // spaces and punctuation.
      return std::string(info.param.name);
    });

TEST(KeyDecoderTest, LoneEscIsEscAfterTheWait) {
  typed_bytes input({27, PAUSE, '[', 'A'});
  EXPECT_EQ(read_keys(input, 3), (std::vector<uint16_t>{27, '[', 'A'}));
}

TEST(KeyDecoderTest, EscAtTheEndOfTheInputIsEsc) {
  typed_bytes input({27});
  EXPECT_EQ(read_keys(input, 1), (std::vector<uint16_t>{27}));
}

TEST(KeyDecoderTest, EndOfInputReadsAsEscEveryTime) {
  typed_bytes input({'a'});
  EXPECT_EQ(read_keys(input, 3), (std::vector<uint16_t>{'a', 27, 27}));
}

TEST(KeyDecoderTest, OrdinaryKeysNeedNoWait) {
  typed_bytes input(bytes_of("a\x03\r"));
  EXPECT_EQ(read_keys(input, 3), (std::vector<uint16_t>{'a', 3, '\r'}));
  EXPECT_EQ(input.waits_with_timeout, 0);
}

TEST(KeyDecoderTest, UnknownSequenceIsDroppedWhole) {
  // A single read has to pass over both sequences and return the q.
  typed_bytes input(bytes_of("\x1b[99~\x1b[1;5Xq"));
  EXPECT_EQ(read_keys(input, 1), (std::vector<uint16_t>{'q'}));
}

TEST(KeyDecoderTest, SequenceCutShortIsNotEsc) {
  // Alt+[ alone reads as '['; a sequence broken off midway is dropped.
  typed_bytes input({27, '[', PAUSE, 27, '[', '1', PAUSE, 'z'});
  EXPECT_EQ(read_keys(input, 2), (std::vector<uint16_t>{'[', 'z'}));
}

TEST(KeyDecoderTest, EscBeforeAnOrdinaryByteReadsAsThatByte) {
  typed_bytes input(bytes_of("\x1bx\x1b\x1b"));
  EXPECT_EQ(read_keys(input, 2), (std::vector<uint16_t>{'x', 27}));
}

TEST(KeyDecoderTest, ByteThatEndsNoSequenceStartsTheNextKey) {
  typed_bytes input(bytes_of("\x1b[1\ry"));
  EXPECT_EQ(read_keys(input, 2), (std::vector<uint16_t>{'\r', 'y'}));
}

TEST(KeyDecoderTest, Utf8CharacterIsOneKeyItsFirstByte) {
  // U+00E9, U+20AC, U+1F600, then an ASCII key.
  typed_bytes input(
      {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 'k'});
  EXPECT_EQ(read_keys(input, 4),
            (std::vector<uint16_t>{0xC3, 0xE2, 0xF0, 'k'}));
}

TEST(KeyDecoderTest, Utf8LeadWithoutContinuationKeepsTheNextByte) {
  // 0xE2 announces two more bytes, but the a is not a continuation byte and must come out as its
  // own key. After 0xC3 the wait runs out instead.
  typed_bytes input({0xE2, 'a', 0xC3, PAUSE, 'b'});
  EXPECT_EQ(read_keys(input, 4), (std::vector<uint16_t>{0xE2, 'a', 0xC3, 'b'}));
}

TEST(KeyDecoderTest, NulByteIsCtrlAtWithItsScanCode) {
  typed_bytes input({0, 'n'});
  EXPECT_EQ(read_keys(input, 3), (std::vector<uint16_t>{0, 3, 'n'}));
}

TEST(KeyDecoderTest, ScanCodeComesWithoutReadingTheInput) {
  typed_bytes input(bytes_of("\x1b[A"));
  key_decoder decoder;
  EXPECT_EQ(decoder.read(input), 0);
  // Taken after the read that uses up the sequence; the second read must leave the position
  // unchanged.
  size_t read_so_far = input.next;
  EXPECT_EQ(decoder.read(input), 0x48);
  EXPECT_EQ(input.next, read_so_far);
}

}  // namespace
