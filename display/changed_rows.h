// Presenting only the changed part of a frame: a faster way to the display
// memory that present_frame, the full copy, leaves. It relies on what the
// frame loop keeps true between frames: outside the rows that the last
// frame drew, the display shows the background and the colour block holds
// it; outside the rows that this frame drew, the colour block still holds
// it. So only those two frames' rows differ from the full copy's result.
#pragma once

#include <stdint.h>

#include "display/machine.h"

// Extents that cover nothing, and the whole raster.
void no_rows(row_extents& rows);
void whole_rows(row_extents& rows);

// Each row's extent in `joined` covers that row's extents in `a` and `b`
// (and whatever lies between them). Only the rows of the joined range are
// written: the result is for the row calls, not for joining again.
void join_rows(row_extents& joined, const row_extents& a, const row_extents& b);

// Copies to the display the rows of `drawn` (what this frame drew) and of
// `shown` (what the last frame drew, still on the display), then clears
// the colour block to `colour` where `drawn` lies.
void copy_changed_rows(uint8_t colour, const row_extents& drawn,
                       const row_extents& shown);

// copy_changed_rows at the start of a vertical retrace, as present_frame
// copies.
void present_changed_rows(uint8_t colour, const row_extents& drawn,
                          const row_extents& shown);
