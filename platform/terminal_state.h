// The terminal's state, all of it in one object: the descriptor, the
// capabilities, the screen mode with its saved settings, the screen drawn
// and the buffer it is drawn in, the key decoder, and the keys typed while
// the program waited for something else. Only the terminal's own files
// (terminal, terminal_screen, keyboard, io) use it.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/drawn_screen.h"
#include "platform/fixed_text.h"
#include "platform/key_decoder.h"
#include "platform/screen.h"

namespace platform::terminal {

// A capability longer than this is not taken from terminfo: the draw buffer
// is sized for sequences of at most this length.
inline constexpr std::size_t kCapabilityLimit = 31;

struct Capabilities {
  bool loaded = false;
  bool from_terminfo = false;
  // Sequences without parameters, padding removed.
  FixedText<kCapabilityLimit> bold;
  FixedText<kCapabilityLimit> attributes_off;
  FixedText<kCapabilityLimit> clear_line_end;
  FixedText<kCapabilityLimit> clear_all;
  // Parameterised ones: the terminfo template for tiparm, or null for the
  // xterm form.
  const char* cup_template = nullptr;
  const char* hpa_template = nullptr;
};

struct State {
  int descriptor = -1;
  Capabilities caps;
  bool terminfo_set_up = false;

  // Screen mode.
  bool in_screen_mode = false;
  bool suspended = false;               // left for a stop (SIGTSTP), to be entered again
  bool drawing = false;                 // a drawing is under way (its write may wait)
  bool whole_redraw = false;            // the next drawing draws the whole screen
  bool too_small = false;               // the terminal shows only the line saying so
  bool exit_handlers_set = false;       // atexit and terminate restore the terminal
  const Screen* last_screen = nullptr;  // the model last drawn, for a redraw
  struct termios saved_settings {};
  std::uint8_t erase_character = 127;
  DrawnScreen drawn;
  DrawBuffer draw_buffer;

  // Keys: the decoder, and the codes of a key not yet handed out (the scan
  // code after its 0).
  keyboard::KeyTable keys;
  bool keys_built = false;
  keyboard::KeyDecoder decoder;
  std::array<std::uint8_t, 2> queued{};
  std::size_t queued_next = 0;
  std::size_t queued_count = 0;
  int script = -1;  // the descriptor keys come from instead, or -1

  // The terminal's input as watched during every wait, and the keys read
  // from it there.
  int watched = -1;
  bool watched_gone = false;  // it hung up or failed: not polled again
  std::array<std::uint8_t, 256> typed{};
  std::size_t typed_count = 0;
  std::size_t typed_next = 0;

  // What a wait does on a stop, a continue and a resize (screen mode).
  void (*suspend_hook)() = nullptr;
  void (*resume_hook)() = nullptr;
  void (*resized_hook)() = nullptr;
  bool in_job_control = false;  // the hooks' own writes do not act on it again
};

extern State state;

}  // namespace platform::terminal
