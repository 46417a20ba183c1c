// The settings screen of parmpatch edit: every setting in the layout of the
// patchers' settings summary, the cursor on one of them, a status line with
// its keyword, name, limits and meaning, and a key line. A typed value is
// taken only when a patcher would take it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command/edit_settings.h"
#include "image/settings.h"
#include "profiles/firmware_profile.h"

namespace command::edit {

struct EditSession {
  const profiles::FirmwareProfile* profile = nullptr;
  std::string title;           // the first line: what is edited
  std::vector<Entry> entries;  // in the screen's order (EntriesOf)
  image::Settings base;        // what the entries set comes on top of
  // Saves what the entries set: empty when saved, else why not.
  std::function<std::string(std::vector<Entry>&)> save;
  std::string saved_to;  // named in the message after a save
  // Editing a file: the image's values, which no line sets, are shown dim.
  bool image_values_dim = false;
};

// The terminal went away (a read or a drawing failed): the error number.
struct TerminalLost {
  int error;
};

// Runs the screen until the user quits (Ctrl-Q): the screen must be in
// screen mode. Every key read and drawing acts on a noted signal as the
// patchers do (Ctrl-C: "^C" and 255; another signal: 128 + the signal) by
// ending the run; a lost terminal throws TerminalLost.
void RunEditScreen(EditSession& session);

}  // namespace command::edit
