// What a refresh draws, from what the window shows now.
#include "platform/desktop/shown_picture.h"

#include <gtest/gtest.h>

namespace {

// Checks when a refresh must draw the whole picture and when it can draw only the changed spans.
// Frames of one fill value are recorded with note_shown, and spans_to_draw then compares a later
// frame and colour table with that record.
shown_frame frame_of(uint8_t fill) {
  shown_frame frame{};
  frame.pixels.assign(SHOWN_PIXELS, fill);
  return frame;
}

TEST(ShownPictureTest, WholeUntilShownThenOnlyWhatChanged) {
  shown_picture shown;
  colour_table colours{};
  shown_frame frame = frame_of(7);
  bool whole = false;
  spans_to_draw(shown, frame, colours, whole);
  EXPECT_TRUE(whole) << "nothing shown yet";

  note_shown(shown, frame, colours);
  row_spans same = spans_to_draw(shown, frame, colours, whole);
  EXPECT_FALSE(whole);
  // A row with nothing to draw has a span whose last column lies before its first.
  for (const column_span& span : same) EXPECT_LT(span.last, span.first);

  shown_frame changed = frame;
  changed.pixels[5 * SHOWN_WIDTH + 10] = 8;
  changed.pixels[5 * SHOWN_WIDTH + 20] = 8;
  // One span covers both changed pixels of row 5, with the unchanged columns between them.
  row_spans spans = spans_to_draw(shown, changed, colours, whole);
  EXPECT_FALSE(whole);
  EXPECT_EQ(spans[5].first, 10);
  EXPECT_EQ(spans[5].last, 20);
  EXPECT_LT(spans[4].last, spans[4].first);
}

TEST(ShownPictureTest, StaleOrNewColoursDrawWhole) {
  colour_table colours{};
  shown_frame frame = frame_of(7);
  for (bool stale : {true, false}) {
    shown_picture shown;
    note_shown(shown, frame, colours);
    shown.stale = stale;
    colour_table other = colours;
    // The frame is the same in both passes, so only the stale mark or this entry can force a whole
    // draw.
    if (!stale) other[7] = 1;
    bool whole = false;
    row_spans spans = spans_to_draw(shown, frame, other, whole);
    EXPECT_TRUE(whole) << (stale ? "stale" : "new colours");
    EXPECT_EQ(spans[0].first, 0);
    EXPECT_EQ(spans[0].last, SHOWN_WIDTH - 1);
  }
}

}  // namespace
