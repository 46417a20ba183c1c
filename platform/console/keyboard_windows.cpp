// The keyboard on Windows: key events from the console (ReadConsoleInputW),
// given as the same DOS key codes as on Linux: a key without a character of
// its own as 0 and its scan code, Alt with a letter as Escape and the letter,
// a character outside ASCII as one key (the first byte of its UTF-8 form),
// which the prompt refuses with one bell. Ctrl-C (and Ctrl-Break) is
// Ctrl-Break.
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keyboard_sides.h"
#include "platform/io/io.h"
#include "platform/process/signals_windows.h"
#include "platform/process/system_calls_windows.h"
#include "platform/process/windows_support.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_windows.h"
#include "platform/text/scan_codes.h"

namespace platform::keyboard {
namespace {

// How often a wait for a key looks at the window's size: a console reports
// a change of its buffer, not always one of its window.
constexpr DWORD kSizeLookMs = 250;

struct ScanKey {
  WORD virtual_key;
  std::uint8_t scan_code;
};
constexpr ScanKey kScanKeys[] = {
    {VK_UP, scan_codes::kUp},         {VK_DOWN, scan_codes::kDown},
    {VK_LEFT, scan_codes::kLeft},     {VK_RIGHT, scan_codes::kRight},
    {VK_HOME, scan_codes::kHome},     {VK_END, scan_codes::kEnd},
    {VK_PRIOR, scan_codes::kPageUp},  {VK_NEXT, scan_codes::kPageDown},
    {VK_INSERT, scan_codes::kInsert}, {VK_DELETE, scan_codes::kDelete},
    {VK_F1, scan_codes::kF1},         {VK_F2, scan_codes::kF2},
    {VK_F3, scan_codes::kF3},         {VK_F4, scan_codes::kF4},
    {VK_F5, scan_codes::kF5},         {VK_F6, scan_codes::kF6},
    {VK_F7, scan_codes::kF7},         {VK_F8, scan_codes::kF8},
    {VK_F9, scan_codes::kF9},         {VK_F10, scan_codes::kF10},
    {VK_F11, scan_codes::kF11},       {VK_F12, scan_codes::kF12},
};

struct State {
  QueuedCodes queued;
  WCHAR high_surrogate = 0;
};
State state;

void Queue(std::uint8_t code) {
  keyboard::Queue(state.queued, code);
}

// The codes of one key press; none for a key that gives nothing (Shift).
void Decode(const KEY_EVENT_RECORD& key) {
  state.queued = {};
  for (const ScanKey& known : kScanKeys) {
    if (key.wVirtualKeyCode == known.virtual_key && key.uChar.UnicodeChar == 0) {
      Queue(0);
      Queue(known.scan_code);
      return;
    }
  }
  WCHAR character = key.uChar.UnicodeChar;
  if (character == '\t' && (key.dwControlKeyState & SHIFT_PRESSED) != 0) {
    Queue(0);  // Shift-Tab, as DOS gives it
    Queue(scan_codes::kShiftTab);
    return;
  }
  if (character == 0) return;
  if (character >= 0xD800 && character < 0xDC00) {
    state.high_surrogate = character;
    return;
  }
  if ((key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
      (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0) {
    Queue(kEscape);  // Alt and a key, as a terminal sends it
  }
  if (character < 0x80) {
    Queue(static_cast<std::uint8_t>(character));
    return;
  }
  // One key: the first byte of the character's UTF-8 form.
  WCHAR pair[2] = {state.high_surrogate, character};
  bool low = character >= 0xDC00 && character < 0xE000 && state.high_surrogate != 0;
  char bytes[8];
  std::size_t size = low ? windows::ToUtf8(pair, 2, bytes, sizeof bytes)
                         : windows::ToUtf8(&character, 1, bytes, sizeof bytes);
  state.high_surrogate = 0;
  if (size > 0) Queue(static_cast<std::uint8_t>(bytes[0]));
}

// The window's size may have changed: the drawing looks at it and draws the
// screen again for it (a program that hears of resizes hears of it first, at
// the top of the read).
void DrawForWindowSize() {
  (void)console::Flush();
}

}  // namespace

int ReadDeviceKey(std::uint8_t& code) {
  HANDLE input = terminal::InputHandle();
  if (input == INVALID_HANDLE_VALUE || input == nullptr) return EIO;
  for (;;) {
    if (TakeQueued(state.queued, code)) return 0;
    if (QueueResize(state.queued)) continue;
    HANDLE waits[2] = {input, signals::WakeEvent()};
    DWORD count = waits[1] != nullptr ? 2 : 1;
    DWORD woke = sys::calls.WaitForMultipleObjects(count, waits, FALSE, kSizeLookMs);
    if (signals::Pending() != 0) return EINTR;
    if (woke == WAIT_TIMEOUT) {
      DrawForWindowSize();
      continue;
    }
    if (woke != WAIT_OBJECT_0) return windows::LastError();
    INPUT_RECORD record;
    DWORD got = 0;
    if (!sys::calls.ReadConsoleInputW(input, &record, 1, &got)) return windows::LastError();
    if (got == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      DrawForWindowSize();
      continue;
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    if (record.Event.KeyEvent.uChar.UnicodeChar == kCtrlC) {
      signals::Raise(signals::kCtrlBreak);
      return EINTR;
    }
    Decode(record.Event.KeyEvent);
    // A key held down repeats.
    WORD repeats = record.Event.KeyEvent.wRepeatCount;
    if (repeats > 1 && state.queued.count > 0) {
      std::size_t one = state.queued.count;
      for (WORD i = 1; i < repeats; ++i)
        for (std::size_t j = 0; j < one; ++j) Queue(state.queued.codes[j]);
    }
  }
}

int ReadScriptByte(int descriptor, std::uint8_t& byte, std::size_t& got) {
  return io::ReadSome(descriptor, &byte, 1, got);
}

}  // namespace platform::keyboard
