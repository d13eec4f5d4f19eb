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

// The size of the window's drawable area in pixels.
bool renderer_output_size(int& width, int& height, std::string& reason);

// The picture's pixels, `width` x `height`, row after row, as last drawn;
// `fresh` is set when they were made anew (the size changed) and so hold
// nothing yet.
uint32_t* renderer_picture(int width, int height, bool& fresh);

// Sends `changed` (in the picture's own coordinates) to the texture and
// shows the picture at `picture` in the window.
bool present_renderer(const pixel_rect& picture, const pixel_rect& changed,
                      std::string& reason);

// A reset of the renderer's textures: everything is sent again next time.
void forget_renderer_texture();
