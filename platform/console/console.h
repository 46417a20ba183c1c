// The text console: a screen model (80x25 unless a program sizes it) and
// where its output goes.
//
// - kModelOnly: only the model (in-process tests read it).
// - kPlainText: no terminal. Each screen line goes to a file descriptor
//   (standard error) as plain text once the cursor moves down off it or it
//   scrolls away: trailing blanks removed, a newline after it, no escape
//   sequences, nothing for the bell. The finished lines are written together
//   at Flush and Finish.
// - kTerminalStream: automatic mode on a terminal. Characters go straight to
//   the terminal as they are written, high intensity as bold.
//
// Automatic mode outlives its terminal (a window closed, a connection
// dropped under nohup): a terminal that has gone away (a write fails with EIO
// or ENXIO) is dropped and the run goes on. kTerminalStream turns into
// kPlainText from the line the failed write was on; plain text whose
// descriptor is a terminal that has gone away is no longer shown at all.
// Interactive mode (kTerminalScreen) cannot go on without its terminal: there
// a failed write is reported as any other.
// - kTerminalScreen: interactive mode. The terminal shows the model in its
//   top-left corner; what changed is drawn before every key read.
//
// Text writes return 0 or the error number of the failed write: EINTR when a
// signal interrupted a write that waited, and while a signal that ends the
// program is noted (nothing is written then): the program acts on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text/screen.h"

namespace platform::console {

enum class Output : std::uint8_t { kModelOnly, kPlainText, kTerminalStream, kTerminalScreen };

// Starts a run: a blank screen in the normal attribute, the cursor at column
// 1 of line 1. plain_fd is where kPlainText writes; stream_fd where
// kTerminalStream writes (-1: the terminal).
void Prepare(Output output, int plain_fd = 2, int stream_fd = -1);
// Ends a run: writes out what is still pending (the unfinished last line in
// plain text, the last changes on the terminal), resets the terminal's
// attributes. Never fails.
void Finish();

Output CurrentOutput();
// Ctrl-C, typed at the terminal that shows the screen, has been echoed there
// as "^C" by the terminal itself, at the cursor (cooked mode with ECHOCTL:
// automatic mode at a terminal). Asked before the signal is taken.
bool TerminalShowedCtrlC();
const Screen& Model();

void Clear();
// Sizes the screen for a window of columns and lines, as far as the grid
// has room and never under 80x25: blank, the cursor at the top left.
void Resize(int columns, int lines);
void MoveTo(int column, int line);
void ClearLineEnd();
int CurrentLine();
void HighIntensity();
void LowIntensity();
void NormalIntensity();
// Any attribute of the screen (kDimAttribute, kReverseAttribute, with or
// without the intensity bit); NormalIntensity goes back.
void SetAttribute(std::uint8_t attribute);

[[nodiscard]] int Write(std::string_view text);
[[nodiscard]] int WriteCharacter(char character);
// A carriage return and a line feed.
[[nodiscard]] int EndLine();

// Brings the output up to date, in one write: what changed on the screen
// model to the terminal (kTerminalScreen), the finished lines gathered so far
// (kPlainText); nothing is pending in the other modes.
[[nodiscard]] int Flush();

}  // namespace platform::console
