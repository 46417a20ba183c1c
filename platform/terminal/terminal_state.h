// The terminal's state, all of it in one object: the descriptor, the
// capabilities, the screen mode with its saved settings, the screen drawn
// and the buffer it is drawn in, and the keys typed while the program waited
// for something else. Only the terminal's own files (terminal,
// terminal_screen) use it.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/io/io.h"
#include "platform/terminal/drawn_screen.h"
#include "platform/text/fixed_text.h"
#include "platform/text/screen.h"

namespace platform::terminal {

// A capability longer than this is not taken from terminfo: the draw buffer
// is sized for sequences of at most this length.
inline constexpr std::size_t kCapabilityLimit = 31;

struct Capabilities {
  bool loaded = false;
  bool from_terminfo = false;
  // Sequences without parameters, padding removed.
  FixedText<kCapabilityLimit> bold;
  FixedText<kCapabilityLimit> dim;
  FixedText<kCapabilityLimit> reverse;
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
  bool report_resizes = false;          // resizes go to the key read (ReportResizes)
  bool resize_to_report = false;        // one has come that the key read has not reported
  bool exit_handlers_set = false;       // atexit and terminate restore the terminal
  const Screen* last_screen = nullptr;  // the model last drawn, for a redraw
  struct termios saved_settings {};
  std::uint8_t erase_character = 127;
  DrawnScreen drawn;
  DrawBuffer draw_buffer;

  // What every wait watches: the terminal's input and the keys typed
  // meanwhile, and what a stop, a continue and a resize do.
  io::Watch watch;
};

extern State state;

}  // namespace platform::terminal
