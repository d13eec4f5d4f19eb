/*
 * Shows frames in one Win32 window and collects the pointer, the buttons and the wish to close. A
 * frame is scaled into a memory bitmap of the client area's size, and only the changed part is
 * copied on; the bitmap also answers repaints between frames. Window messages leave their results
 * in the file's static variables, which poll_window reads after emptying the queue. The order is
 * start_video, open_window, any number of frames, polls and waits, then stop_video, which closes
 * the window itself.
 */
#include "platform/windows/window.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/desktop/shown_picture.h"
#include "platform/virtual/picture.h"

static const wchar_t CLASS_NAME[] = L"zcube";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
constexpr uint16_t LEFT_BUTTON = 1, RIGHT_BUTTON = 2, MIDDLE_BUTTON = 4;

static HINSTANCE instance = nullptr;
static HWND window = nullptr;
// True while close_window destroys the window, so that WM_DESTROY can tell that from a destruction
// that came from elsewhere.
static bool destroying = false;
static bool close_asked = false;
static bool window_failed = false;
static uint16_t held_buttons = 0;
// Buttons that went down since the last poll, even if already up again. A left click that starts
// and ends between two polls leaves held_buttons at 0 and this at 1, so the next poll still
// reports 1 and the one after it 0.
static uint16_t pressed_since_poll = 0;
static POINT last_pointer = {0, 0};
static bool pointer_over_window = false;
// Where the window was before full screen, to go back to.
static WINDOWPLACEMENT windowed_placement{};

// The window's pixels as last drawn, top row first, 0x00RRGGBB.
static HDC picture_dc = nullptr;
static HBITMAP picture_bitmap = nullptr;
// The bitmap the memory DC was created with, selected back before that DC is deleted.
static HGDIOBJ replaced_bitmap = nullptr;
static uint32_t* picture_pixels = nullptr;
static int picture_width = 0, picture_height = 0;

// What the window shows now, to redraw only what a refresh changes.
static shown_picture showing;

// Reads the error code before any other call can overwrite it. Only the first line of the system's
// message is kept, since it ends in a line break, with '?' for characters beyond ASCII; without a
// message the result is the number, as in "error 5".
static std::string last_error_text() {
  wchar_t* text = nullptr;
  DWORD code = GetLastError();
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0,
                 nullptr);
  std::string result;
  if (text) {
    for (const wchar_t* c = text; *c; ++c) {
      if (*c == L'\r' || *c == L'\n') break;
      result += *c < 0x80 ? char(*c) : '?';
    }
    LocalFree(text);
  }
  if (result.empty()) result = "error " + std::to_string(code);
  return result;
}

// Undoes make_picture, also when that stopped halfway. The bitmap is selected out of the DC first,
// because GDI does not delete one that is still selected. The size of 0 x 0 matches no visible
// client area, so the next show_picture builds a new bitmap.
static void free_picture() {
  if (picture_dc) {
    SelectObject(picture_dc, replaced_bitmap);
    DeleteDC(picture_dc);
  }
  if (picture_bitmap) DeleteObject(picture_bitmap);
  picture_dc = nullptr;
  picture_bitmap = nullptr;
  picture_pixels = nullptr;
  picture_width = picture_height = 0;
}

// A DIB section of the window's size, black; false when there is none.
static bool make_picture(int width, int height) {
  free_picture();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  picture_bitmap =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  picture_dc = picture_bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!picture_dc) {
    free_picture();
    return false;
  }
  replaced_bitmap = SelectObject(picture_dc, picture_bitmap);
  picture_pixels = static_cast<uint32_t*>(bits);
  picture_width = width;
  picture_height = height;
  // At 32 bits a pixel the rows have no padding, so the bitmap is exactly width * height * 4
  // bytes. The black stays in the margins, where the scaled picture is never written.
  std::memset(picture_pixels, 0, size_t(width) * size_t(height) * 4);
  return true;
}

static void client_size(int& width, int& height) {
  RECT client{};
  GetClientRect(window, &client);
  width = client.right - client.left;
  height = client.bottom - client.top;
}

// The window's own style tells which way to switch: with the overlapped frame bits it is windowed,
// without them full screen.
static void toggle_full_screen() {
  DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE));
  if (style & WS_OVERLAPPEDWINDOW) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    windowed_placement.length = sizeof(windowed_placement);
    // Both queries come before any change, so if one fails the window stays as it was.
    if (!GetWindowPlacement(window, &windowed_placement) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                         &monitor)) {
      return;
    }
    const RECT& whole = monitor.rcMonitor;
    SetWindowLongW(window, GWL_STYLE, LONG(style & ~WS_OVERLAPPEDWINDOW));
    SetWindowPos(window, HWND_TOP, whole.left, whole.top,
                 whole.right - whole.left, whole.bottom - whole.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    SetWindowLongW(window, GWL_STYLE, LONG(style | WS_OVERLAPPEDWINDOW));
    SetWindowPlacement(window, &windowed_placement);
    // Moves and resizes nothing: SWP_FRAMECHANGED makes Windows apply the frame style set above.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER |
                     SWP_FRAMECHANGED);
  }
  showing.stale = true;
}

// Repaints from the bitmap without waiting for a frame. After a resize the sizes differ until
// show_picture has made a new bitmap, and the area is black meanwhile. BeginPaint and EndPaint are
// needed even then: they mark the area as painted, without which WM_PAINT would keep coming.
static void paint(HWND hwnd) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  int width = 0, height = 0;
  client_size(width, height);
  const RECT& r = paint.rcPaint;
  if (picture_dc && width == picture_width && height == picture_height) {
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, picture_dc,
           r.left, r.top, SRCCOPY);
  } else {
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  EndPaint(hwnd, &paint);
}

// Mostly records what happened for poll_window and show_picture to act on. Some messages arrive
// inside CreateWindowExW, before `window` is set, so cases that need a handle then must use hwnd.
static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                         LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      close_asked = true;  // the run ends through its own shutdown
      return 0;
    case WM_DESTROY:
      if (!destroying) {
        close_asked = true;  // destroyed by someone else
        // The handle is dead from here on; a null `window` makes drawing and polling leave it
        // alone.
        window = nullptr;
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole, margins included
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_SIZE:
      showing.stale = true;  // drawn whole at the next refresh
      return 0;
    // Sent during creation too, hence hwnd for the scale.
    case WM_GETMINMAXINFO: {
      // No smaller than the picture, as on Linux, frame included.
      RECT least{0, 0, PICTURE_WIDTH, PICTURE_HEIGHT};
      AdjustWindowRectExForDpi(&least, WINDOW_STYLE, FALSE, 0,
                               GetDpiForWindow(hwnd));
      MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {least.right - least.left,
                                least.bottom - least.top};
      return 0;
    }
    case WM_DPICHANGED: {
      // To another monitor's scale: the size Windows suggests for it.
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left,
                   suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Alt+Enter, not repeated.
      if (wparam == VK_RETURN && (lparam & (1 << 29)) &&
          !(lparam & (1 << 30))) {
        toggle_full_screen();
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wparam == '\r') return 0;  // no beep for Alt+Enter
      break;
    case WM_LBUTTONDOWN:
      held_buttons |= LEFT_BUTTON;
      pressed_since_poll |= LEFT_BUTTON;
      return 0;
    case WM_RBUTTONDOWN:
      held_buttons |= RIGHT_BUTTON;
      pressed_since_poll |= RIGHT_BUTTON;
      return 0;
    case WM_MBUTTONDOWN:
      held_buttons |= MIDDLE_BUTTON;
      pressed_since_poll |= MIDDLE_BUTTON;
      return 0;
    case WM_LBUTTONUP:
      held_buttons &= uint16_t(~LEFT_BUTTON);
      return 0;
    case WM_RBUTTONUP:
      held_buttons &= uint16_t(~RIGHT_BUTTON);
      return 0;
    case WM_MBUTTONUP:
      held_buttons &= uint16_t(~MIDDLE_BUTTON);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool start_video(std::string& reason) {
  instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = LoadIconW(instance, L"zcube");
  window_class.lpszClassName = CLASS_NAME;
  if (!RegisterClassExW(&window_class)) {
    reason = last_error_text();
    return false;
  }
  return true;
}

// The window goes first, since a class cannot be unregistered while a window of it exists.
void stop_video() {
  close_window();
  UnregisterClassW(CLASS_NAME, instance);
}

// 960x720 times the monitor's scale, or on a work area too small for that
// with its frame, the largest 4:3 size that fits; centred in the work area.
static RECT first_place() {
  UINT dpi = GetDpiForSystem();
  RECT area{0, 0, PICTURE_WIDTH * DEFAULT_SCALE,
            PICTURE_HEIGHT * DEFAULT_SCALE};
  // If this call fails, the area keeps the default picture size set above.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT frame_rect{0, 0, 0, 0};
  // Growing an empty rectangle by the frame gives the frame's widths, negative at the left and
  // top: {-8, -31, 8, 8} means 8 left, 31 top, 8 right and 8 bottom.
  AdjustWindowRectExForDpi(&frame_rect, WINDOW_STYLE, FALSE, 0, dpi);
  frame_extents frame;
  frame.left = -frame_rect.left;
  frame.top = -frame_rect.top;
  frame.right = frame_rect.right;
  frame.bottom = frame_rect.bottom;
  int area_width = area.right - area.left;
  int area_height = area.bottom - area.top;
  // The scale is passed in percent: 96 dpi gives 100, 144 dpi gives 150.
  window_size size = first_window_size(area_width, area_height, frame,
                                       MulDiv(int(dpi), 100, 96));
  int outer_width = size.width + frame.left + frame.right;
  int outer_height = size.height + frame.top + frame.bottom;
  // An outer size larger than the work area would give a negative offset; the 0 keeps the title
  // bar and left edge inside it.
  int x = area.left + std::max(0, (area_width - outer_width) / 2);
  int y = area.top + std::max(0, (area_height - outer_height) / 2);
  return {x, y, x + outer_width, y + outer_height};
}

// Does nothing when the window is already open. Otherwise state left by an earlier window is
// reset, so that an old close or failure does not end the new one.
bool open_window(std::string& error) {
  if (window) return true;
  RECT place = first_place();
  destroying = false;
  window = CreateWindowExW(0, CLASS_NAME, L"zcube", WINDOW_STYLE, place.left,
                           place.top, place.right - place.left,
                           place.bottom - place.top, nullptr, nullptr, instance,
                           nullptr);
  if (!window) {
    error = "cannot open a window: " + last_error_text();
    return false;
  }
  close_asked = false;
  window_failed = false;
  held_buttons = pressed_since_poll = 0;
  showing.stale = true;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  // Paints at once instead of when the queue is next emptied.
  UpdateWindow(window);
  return true;
}

// The bitmap is freed even when there is no window, since one destroyed from elsewhere leaves it
// behind.
void close_window() {
  free_picture();
  if (!window) return;
  destroying = true;
  // Off the screen at once, whatever destroying it takes.
  ShowWindow(window, SW_HIDE);
  DestroyWindow(window);
  window = nullptr;
  destroying = false;
  showing.indices.clear();
}

// Prints the first failure only. The flag then stops show_picture from trying again at each
// refresh, and poll_window passes it on.
static void report_failure(const char* what, const std::string& reason) {
  if (window_failed) return;
  std::fprintf(stderr, "zcube: %s: %s\n", what, reason.c_str());
  window_failed = true;
}

void show_picture(const shown_frame& frame) {
  if (!window || window_failed) return;
  int width = 0, height = 0;
  client_size(width, height);
  if (width <= 0 || height <= 0) return;  // minimised
  if (width != picture_width || height != picture_height) {
    if (!make_picture(width, height)) {
      report_failure("cannot show the picture", last_error_text());
      return;
    }
    showing.stale = true;
  }
  colour_table table = argb_palette(frame);
  bool whole = false;
  row_spans spans = spans_to_draw(showing, frame, table, whole);
  pixel_rect picture = fit_picture(width, height);
  if (picture.width <= 0 || picture.height <= 0) return;
  GdiFlush();  // GDI is done with the pixels before they are written
  // Writing starts at the picture's top left corner within the bitmap, and rows are a full window
  // width apart: for a picture at (20, 0) in a window 1000 wide, the first pixel is number 20 and
  // the next row starts at 1020.
  pixel_rect part = scale_picture(
      frame.pixels.data(), table, picture.width, picture.height, spans,
      picture_pixels + int64_t(picture.y) * width + picture.x, width);
  if (!whole && part.width <= 0) return;  // the window already shows it
  RECT changed{0, 0, width, height};
  // The scaled part is relative to the picture, the copy to the window, so the picture's corner is
  // added. A whole redraw copies the full client area, margins included.
  if (!whole) {
    changed = {picture.x + part.x, picture.y + part.y,
               picture.x + part.x + part.width,
               picture.y + part.y + part.height};
  }
  HDC dc = GetDC(window);
  if (dc) {
    BitBlt(dc, changed.left, changed.top, changed.right - changed.left,
           changed.bottom - changed.top, picture_dc, changed.left, changed.top,
           SRCCOPY);
    ReleaseDC(window, dc);
  }
  // Recorded after drawing, so that the next frame is compared with this one.
  note_shown(showing, frame, table);
}

window_input poll_window() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageW(&message);
  }
  // Filled in after the queue is empty, so that a close handled just now is reported, even if the
  // window went with it.
  window_input input{{0, 0}, 0, close_asked, window_failed};
  input.buttons = uint16_t(held_buttons | pressed_since_poll);
  pressed_since_poll = 0;
  pointer_over_window = false;
  if (!window) return input;
  POINT pointer;
  if (GetCursorPos(&pointer)) last_pointer = pointer;
  // When the pointer cannot be read, its last known place on the screen stands in, so it does not
  // jump.
  pointer = last_pointer;
  ScreenToClient(window, &pointer);
  int width = 0, height = 0;
  client_size(width, height);
  input.position =
      pointer_to_driver(fit_picture(width, height), pointer.x, pointer.y);
  // Kept for wait_for_window_event, which therefore goes by the pointer's place at the last poll.
  pointer_over_window = pointer.x >= 0 && pointer.y >= 0 && pointer.x < width &&
                        pointer.y < height;
  return input;
}

// Over the window the pointer's moves wake a wait.
constexpr DWORD LONGEST_WAIT_MS = 250;

bool wait_for_window_event(int timeout_ms) {
  DWORD wait = pointer_over_window ? LONGEST_WAIT_MS : DWORD(timeout_ms);
  // MWMO_INPUTAVAILABLE makes the wait end at once for input already in the queue, even if an
  // earlier call has seen it; otherwise only new input would end it.
  MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
  return true;
}
