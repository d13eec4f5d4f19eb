// The picture through an SDL renderer, for video drivers that give a window
// no pixels of its own (Wayland): the picture is scaled here as for the
// window's pixels, kept whole in memory, and only its changed part is sent
// to a texture of the picture's own size, which is copied one to one into
// the window between black margins. The scaling thus stays this program's
// (the source pixel under each pixel's centre), never the renderer's.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/desktop/window_geometry.h"

bool open_renderer(SDL_Window* window, std::string& reason);
void close_renderer();

// Draws the 320x200 `indices` through `table` (0xRRGGBB) and shows the
// picture letterboxed: all of it when `whole` or the window's size changed,
// else only the source pixels in `spans`. `sent` says whether the window
// was given a new picture; false, with `reason`, when that failed.
bool present_renderer(const uint8_t* indices, const colour_table& table,
                      const row_spans& spans, bool whole, bool& sent,
                      std::string& reason);

// A reset of the renderer's textures: everything is sent again next time.
void forget_renderer_texture();
