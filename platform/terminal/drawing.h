// What the drawing (drawing.cpp) gives the terminal's screen mode besides
// the renderings of terminal.h.
#pragma once

#include "platform/terminal/drawn_screen.h"
#include "platform/text/screen.h"

namespace platform::terminal {

// The bells the model rang and the terminal has not yet rung.
void AppendBells(const Screen& screen, DrawnScreen& drawn, DrawBuffer& out);
// Cells that match no model cell, so that everything is drawn again (after a
// drawing failed: what the terminal shows is unknown).
void ForgetDrawn(DrawnScreen& drawn);
// A terminal just cleared to what a screen model starts as: 80x25, blank in
// the normal attribute, no bell rung.
void ResetDrawnToStart(DrawnScreen& drawn);

}  // namespace platform::terminal
