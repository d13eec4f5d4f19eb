/*
 * Checks that a window's own pixels can hold the picture, then draws each refresh into them
 * through SDL's window surface. A refresh picks a surface to draw in, scales the indexed picture
 * into it, converts the result if that surface is not the window's, and sends one rectangle to the
 * display. The surface in between is kept across refreshes until the window's size changes or
 * close_window_pixels frees it.
 */
#include "platform/linux/window_pixels.h"

// The picture made in true colour for a window whose pixels are in another
// format, of the window's size; null until such a window needs it.
static SDL_Surface* scratch = nullptr;

// Any channel order passes: present_window_pixels maps the colours to it.
static bool is_true_colour(const SDL_PixelFormat* format) {
  return format->BytesPerPixel == 4;
}

bool check_window_pixels(SDL_Window* window, int depth, std::string& error) {
  uint32_t format = SDL_GetWindowPixelFormat(window);
  if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format) ||
      SDL_BITSPERPIXEL(format) < 15) {
    error =
        "cannot show the picture on this display: its pixels are not true "
        "colour of 15 bits or more";
    if (depth > 0) error += " (it has " + std::to_string(depth) + " bits)";
    return false;
  }
  // Asking for the surface now brings a failure out before the first refresh.
  if (!SDL_GetWindowSurface(window)) {
    error = "cannot show the picture: ";
    error += *SDL_GetError() ? SDL_GetError() : "the window has no pixels";
    return false;
  }
  return true;
}

void close_window_pixels() {
  if (scratch) SDL_FreeSurface(scratch);
  scratch = nullptr;
}

// The picture's pixels are made in a surface of the window's own format
// when it is 32-bit, else in a true-colour surface of the window's size.
static SDL_Surface* drawing_surface(SDL_Surface* window_surface) {
  if (is_true_colour(window_surface->format)) return window_surface;
  if (scratch &&
      (scratch->w != window_surface->w || scratch->h != window_surface->h)) {
    close_window_pixels();
  }
  if (!scratch) {
    scratch = SDL_CreateRGBSurfaceWithFormat(
        0, window_surface->w, window_surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
  }
  return scratch;
}

bool present_window_pixels(SDL_Window* window, const uint8_t* indices,
                           const colour_table& argb, const row_spans& spans,
                           bool whole, bool& sent, std::string& reason) {
  sent = false;
  // Fetched at each refresh, because a resize invalidates the surface SDL gave before.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_Surface* target = surface ? drawing_surface(surface) : nullptr;
  if (!target) {
    reason = *SDL_GetError() ? SDL_GetError() : "the window has no pixels";
    return false;
  }

  colour_table table = argb;
  if (target == surface) {
    for (uint32_t& colour : table) {
      // 0x123456 is split into red 0x12, green 0x34 and blue 0x56, then packed in the window's
      // order.
      colour = SDL_MapRGB(surface->format, uint8_t(colour >> 16),
                          uint8_t(colour >> 8), uint8_t(colour));
    }
  }
  pixel_rect picture = fit_picture(surface->w, surface->h);
  if (picture.width <= 0 || picture.height <= 0) return true;

  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
    reason = SDL_GetError();
    return false;
  }
  if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
  // SDL counts the pitch in bytes, the pointer steps in pixels; rows may be padded, so the width
  // would not do.
  int pitch = target->pitch / 4;
  pixel_rect part =
      scale_picture(indices, table, picture.width, picture.height,
                    whole ? whole_raster() : spans,
                    pixels + int64_t(picture.y) * pitch + picture.x, pitch);
  // SDL does not blit locked surfaces, so this comes before the copy below.
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (!whole && part.width <= 0) return true;  // the window already shows it

  SDL_Rect changed = {0, 0, surface->w, surface->h};
  if (!whole) {
    // From the picture's corner to the window's: with picture.x 80, part.x 5 becomes 85.
    changed = {picture.x + part.x, picture.y + part.y, part.width, part.height};
  }
  // Both surfaces have the window's size, so one rectangle serves for source and destination.
  if ((target != surface &&
       SDL_BlitSurface(target, &changed, surface, &changed) != 0) ||
      SDL_UpdateWindowSurfaceRects(window, &changed, 1) != 0) {
    reason = SDL_GetError();
    return false;
  }
  sent = true;
  return true;
}
