// The depth palette and the emulated DAC it is loaded through.
#include <gtest/gtest.h>

#include <cmath>

#include "display/video.h"
#include "platform/virtual/pc.h"

namespace {

constexpr uint16_t PIXEL_MASK = 0x3C6, WRITE_INDEX = 0x3C8, DATA = 0x3C9;

class Palette : public ::testing::Test {
 protected:
  void SetUp() override { pc = &reset_pc(); }
  void TearDown() override { reset_pc(); }
  virtual_pc* pc = nullptr;
};

TEST_F(Palette, EveryEntryIsWrittenInFullThroughThePorts) {
  set_palette();
  ASSERT_EQ(pc->port_writes.size(), 256u * 5);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(::testing::Message() << "entry " << i);
    const port_write* w = &pc->port_writes[i * 5];
    struct {
      uint16_t port;
      int value;
    } want[5] = {{PIXEL_MASK, 0xFF},
                 {WRITE_INDEX, i},
                 {DATA, 0},
                 {DATA, i >> 2},
                 {DATA, i >> 1}};  // up to 127: more than the DAC keeps
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(w[k].port, want[k].port) << "write " << k;
      EXPECT_EQ(w[k].value, want[k].value) << "write " << k;
    }
  }
}

TEST_F(Palette, EveryEntryAsTheDacShowsIt) {
  set_palette();
  shown_frame shown = pc->vga.current_picture();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(shown.palette[i].red, 0) << "entry " << i;
    EXPECT_EQ(shown.palette[i].green, i >> 2) << "entry " << i;
    // Six bits kept: from entry 128 on, blue is (i >> 1) - 64.
    EXPECT_EQ(shown.palette[i].blue, (i >> 1) & 0x3F) << "entry " << i;
  }
}

TEST_F(Palette, TellingEntries) {
  struct entry {
    int index, green, blue;
  };
  const entry entries[] = {
      {0, 0, 0},     {1, 0, 0},     {2, 0, 1},    {4, 1, 2},    {64, 16, 32},
      {126, 31, 63}, {127, 31, 63}, {128, 32, 0}, {129, 32, 0}, {255, 63, 63}};
  set_palette();
  shown_frame shown = pc->vga.current_picture();
  for (const entry& e : entries) {
    EXPECT_EQ(shown.palette[e.index].red, 0) << "entry " << e.index;
    EXPECT_EQ(shown.palette[e.index].green, e.green) << "entry " << e.index;
    EXPECT_EQ(shown.palette[e.index].blue, e.blue) << "entry " << e.index;
  }
}

// The emulated DAC itself, as the palette and the front ends rely on it.
TEST_F(Palette, DacKeepsSixBitsAndAdvancesTheIndexAfterBlue) {
  vga_device& vga = pc->vga;
  vga.write_port(WRITE_INDEX, 254);
  const uint8_t data[] = {0x41, 0x82, 0xFF, 1, 2, 3, 4, 5, 6};
  for (uint8_t value : data) vga.write_port(DATA, value);
  EXPECT_EQ(vga.dac[254].red, 0x01);
  EXPECT_EQ(vga.dac[254].green, 0x02);
  EXPECT_EQ(vga.dac[254].blue, 0x3F);
  EXPECT_EQ(vga.dac[255].red, 1);
  EXPECT_EQ(vga.dac[255].blue, 3);
  // After entry 255 the index wraps to 0.
  EXPECT_EQ(vga.dac[0].red, 4);
  EXPECT_EQ(vga.dac[0].green, 5);
  EXPECT_EQ(vga.dac[0].blue, 6);
  // Setting the index starts a new entry at red, whatever came before.
  vga.write_port(WRITE_INDEX, 9);
  vga.write_port(DATA, 7);
  vga.write_port(WRITE_INDEX, 10);
  vga.write_port(DATA, 8);
  EXPECT_EQ(vga.dac[9].red, 7);
  EXPECT_EQ(vga.dac[10].red, 8);
  EXPECT_EQ(vga.dac[10].green, 0);
}

TEST_F(Palette, PixelMaskSelectsTheEntryShown) {
  set_palette();
  pc->vga.write_port(PIXEL_MASK, 0x0F);
  shown_frame masked = pc->vga.current_picture();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(masked.palette[i].green, (i & 0x0F) >> 2) << "entry " << i;
    EXPECT_EQ(masked.palette[i].blue, (i & 0x0F) >> 1) << "entry " << i;
  }
  EXPECT_EQ(pc->vga.read_port(PIXEL_MASK), 0x0F);
}

// Every one of the 64 levels: the nearest eight-bit value to level * 255 / 63,
// so 0 stays black and 63 becomes full brightness.
TEST(DacLevels, EverySixBitLevelExpandsToTheNearestEightBitValue) {
  for (int level = 0; level < 64; ++level) {
    const double exact = level * 255.0 / 63.0;
    EXPECT_LE(std::abs(expand_dac_level(uint8_t(level)) - exact), 0.5)
        << "level " << level;
  }
  EXPECT_EQ(expand_dac_level(0), 0);
  EXPECT_EQ(expand_dac_level(63), 255);
}

}  // namespace
