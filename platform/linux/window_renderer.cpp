#include "platform/linux/window_renderer.h"

#include <vector>

static SDL_Renderer* renderer = nullptr;  // on the window, while it is open
// Of the picture's size, holding what the window shows; null after a reset
// of the renderer's textures.
static SDL_Texture* texture = nullptr;
static int texture_width = 0, texture_height = 0;
// The picture as last drawn, whole, of the picture's size in the window.
static std::vector<uint32_t> picture_pixels;
static int picture_width = 0, picture_height = 0;

bool open_renderer(SDL_Window* window, std::string& reason) {
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    reason = SDL_GetError();
    return false;
  }
  return true;
}

// Drops only the texture; picture_pixels stays, so the next present_renderer can refill a new
// texture from it.
void forget_renderer_texture() {
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
  texture_width = texture_height = 0;
}

void close_renderer() {
  // The texture goes first: SDL_DestroyRenderer frees its textures too, which would leave this
  // pointer dangling.
  forget_renderer_texture();
  if (renderer) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  picture_pixels.clear();
  picture_pixels.shrink_to_fit();
  picture_width = picture_height = 0;
}

// The picture's pixels, `width` x `height`, row after row, as last drawn;
// `fresh` is set when they were made anew (the size changed) and so hold
// nothing yet.
static uint32_t* renderer_picture(int width, int height, bool& fresh) {
  fresh = width != picture_width || height != picture_height;
  if (fresh) {
    picture_pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    picture_width = width;
    picture_height = height;
  }
  return picture_pixels.data();
}

// Sends `changed` (in the picture's own coordinates) to the texture and
// shows the picture at `picture` in the window.
static bool send_picture(const pixel_rect& picture, const pixel_rect& changed,
                         std::string& reason) {
  pixel_rect part = changed;
  if (!texture || texture_width != picture.width ||
      texture_height != picture.height) {
    forget_renderer_texture();
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                SDL_TEXTUREACCESS_STREAMING, picture.width,
                                picture.height);
    if (!texture) {
      reason = SDL_GetError();
      return false;
    }
    // One to one: no filtering could blend neighbours.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    texture_width = picture.width;
    texture_height = picture.height;
    part = {0, 0, picture.width, picture.height};
  }
  if (part.width > 0 && part.height > 0) {
    SDL_Rect rect = {part.x, part.y, part.width, part.height};
    const uint32_t* from =
        picture_pixels.data() + int64_t(part.y) * picture_width + part.x;
    if (SDL_UpdateTexture(texture, &rect, from,
                          picture_width * int(sizeof(uint32_t))) != 0) {
      reason = SDL_GetError();
      return false;
    }
  }
  // The whole window each time: what a renderer showed before is gone
  // after a present.
  SDL_Rect where = {picture.x, picture.y, picture.width, picture.height};
  if (SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) != 0 ||
      SDL_RenderClear(renderer) != 0 ||
      SDL_RenderCopy(renderer, texture, nullptr, &where) != 0) {
    reason = SDL_GetError();
    return false;
  }
  SDL_RenderPresent(renderer);
  return true;
}

bool present_renderer(const uint8_t* indices, const colour_table& table,
                      const row_spans& spans, bool whole, bool& sent,
                      std::string& reason) {
  sent = false;
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
    reason = SDL_GetError();
    return false;
  }
  pixel_rect picture = fit_picture(width, height);
  if (picture.width <= 0 || picture.height <= 0) return true;
  bool fresh = false;
  uint32_t* pixels = renderer_picture(picture.width, picture.height, fresh);
  if (fresh) whole = true;
  pixel_rect part =
      scale_picture(indices, table, picture.width, picture.height,
                    whole ? whole_raster() : spans, pixels, picture.width);
  if (!whole && part.width <= 0) return true;  // the window already shows it
  if (!send_picture(picture, part, reason)) return false;
  sent = true;
  return true;
}
