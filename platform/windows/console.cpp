#include "platform/windows/console.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

constexpr uint16_t ESC_CODE = 27;

// The scan code owed to the read after one that gave 0; -1 for none.
static int pending_scan_code = -1;

static bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetConsoleMode(handle, &mode);
}

void open_console() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

void leave_own_console() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

void write_console(const char* text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (is_console(out)) {
    DWORD written = 0;
    WriteConsoleA(out, text, DWORD(std::strlen(text)), &written, nullptr);
    return;
  }
  // A file or a pipe gets the text with Windows' line ends.
  std::fputs(text, stdout);
}

// Keys that only change others: no code of their own on the PC either.
static bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The code of one key press, or -1 for a press that gives none.
static int key_code(const KEY_EVENT_RECORD& key) {
  // Wine gives Esc no character.
  if (key.wVirtualKeyCode == VK_ESCAPE) return ESC_CODE;
  wchar_t character = key.uChar.UnicodeChar;
  if (character != 0) {
    if (character < 0x80) return character;
    // Beyond ASCII, the byte of the console's own code page, as the PC's
    // keyboard gives the byte of its code page.
    char byte = 0;
    BOOL lossy = FALSE;
    int bytes = WideCharToMultiByte(GetConsoleCP(), 0, &character, 1, &byte, 1,
                                    nullptr, &lossy);
    return bytes == 1 && !lossy ? uint8_t(byte) : -1;
  }
  if (is_modifier(key.wVirtualKeyCode)) return -1;
  // Windows' scan codes are the PC keyboard's: the BIOS gives the same.
  pending_scan_code = key.wVirtualScanCode & 0xFF;
  return 0;
}

static uint16_t read_console(HANDLE in) {
  DWORD found_mode = 0;
  GetConsoleMode(in, &found_mode);
  // No line editing, no echo, Ctrl-C a key rather than a signal, and keys
  // as keys rather than a terminal's escape sequences, for the length of
  // the read.
  SetConsoleMode(in, found_mode & ~DWORD(ENABLE_PROCESSED_INPUT |
                                         ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                         ENABLE_VIRTUAL_TERMINAL_INPUT));
  int code = -1;
  while (code < 0) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(in, &record, 1, &read)) {
      code = ESC_CODE;  // the console has gone
      break;
    }
    if (read == 1 && record.EventType == KEY_EVENT &&
        record.Event.KeyEvent.bKeyDown) {
      code = key_code(record.Event.KeyEvent);
    }
  }
  SetConsoleMode(in, found_mode);
  return uint16_t(code);
}

uint16_t read_console_key() {
  std::fflush(stdout);
  if (pending_scan_code >= 0) {
    uint16_t scan_code = uint16_t(pending_scan_code);
    pending_scan_code = -1;
    return scan_code;
  }
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (is_console(in)) return read_console(in);
  unsigned char byte = 0;
  DWORD read = 0;
  if (in == nullptr || in == INVALID_HANDLE_VALUE ||
      !ReadFile(in, &byte, 1, &read, nullptr) || read != 1) {
    return ESC_CODE;
  }
  return byte;
}
