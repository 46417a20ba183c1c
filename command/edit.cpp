// parmpatch edit FILE [--image IMAGE [--bank 0|1]] [--release i|e]
// parmpatch edit [--bank 0|1] IMAGE -o OUTPUT
//
// The settings screen: every setting in the layout of the patchers' settings
// summary, each with its keyword, name, limits and a few words of what it
// is; a value typed in is taken only when a patcher would take it.
//
// - edit FILE edits a patch control file (one that does not exist yet is
//   made at the first save). The release is that of --image, or --release,
//   or the one that a dump's first line names, or else 1.22i. With --image
//   the image's values of the settings that no line sets are shown dim.
//   Ctrl-S saves the file keeping what the sysop wrote (comments, order,
//   blank lines, line ends, the comment after a value): a changed setting's
//   line gets its new value in place, a newly set one a line at the end; the
//   save is the safe save (a temporary file beside it, synced, renamed), the
//   file's mode kept.
// - edit IMAGE -o OUTPUT edits the image's settings and saves them into
//   OUTPUT as apply writes them (-o IMAGE replaces the image): IMAGE raw
//   binary, Intel HEX or S-records, one bank of a file of two chosen with
//   --bank and the whole file written; OUTPUT in the format of its extension,
//   a terminal refused at the save.
// - Nothing is written but by Ctrl-S, or by y at "Save changes? (y/n)" when
//   quitting with unsaved changes.
// - A file with a line that a patcher would refuse is not opened: its faults
//   are reported as apply reports them (exit 65).
// - The screen needs a terminal of at least 80 columns and 25 lines, as the
//   patchers' interactive mode does; it takes the whole window (up to 255x100)
//   and is sized anew when the window is resized. Ctrl-C ends
//   it as it ends a patcher ("^C", 255), a signal with 128 + the signal,
//   Ctrl-Z (or SIGTSTP) stops it and fg brings the screen back; the terminal
//   is restored on every way out.
//
// Exit codes: 0 quit; 64 wrong usage or no terminal of the size; 65 a
// faulty line, or the image is not of the release asked for; 66 an input
// cannot be read; 74 the terminal went away; 128 + n a signal.
#include "command/edit.h"

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "command/apply.h"
#include "command/dump.h"
#include "command/edit_file.h"
#include "command/edit_screen.h"
#include "command/edit_settings.h"
#include "command/formats.h"
#include "command/inputs.h"
#include "image/firmware_image.h"
#include "image/settings.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/process/exit_codes.h"
#include "platform/terminal/terminal.h"
#include "profiles/releases.h"

namespace command {
namespace {

namespace exit_codes = platform::exit_codes;
namespace files = platform::files;
using edit::Entry;
using edit::Origin;

// The whole of an input, or the run ends saying why (66). A patch control
// file that does not exist is empty: it is made at the first save.
std::string ReadWhole(Run& run, std::string_view name, bool may_be_missing) {
  std::string bytes;
  if (int error = OpenInput(run, name, run.input); error != 0) {
    if (error == ENOENT && may_be_missing) return bytes;
    RefuseFile(run, ShownName(run, name), error, exit_codes::kNoInput);
  }
  std::uint8_t buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (int error = files::ReadBytes(run.input, buffer, sizeof buffer, got); error != 0) {
      RefuseRead(run, ShownName(run, name), error);
    }
    bytes.append(reinterpret_cast<const char*>(buffer), got);
    if (got == 0) break;
  }
  files::Release(run.input);
  return bytes;
}

// Why a save failed, for the status line.
std::string NothingSaved(std::string_view name, int error) {
  return std::string(name) + ": " + std::string(files::ErrorText(error)) + "; nothing saved";
}

// Saves the bytes under the name safely; empty, or why not.
std::string SaveBytes(Run& run, std::string_view name, std::string_view bytes) {
  auto failed = [&](int error) {
    files::Abandon(run.output);
    return NothingSaved(name, error);
  };
  if (int error = files::Create(name, run.output, files::NameRules::kLinux); error != 0) {
    return failed(error);
  }
  if (int error = files::Write(run.output, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size());
      error != 0) {
    return failed(error);
  }
  if (int error = files::Close(run.output); error != 0) return failed(error);
  return {};
}

// The file's lines into the entries: the last line that sets a setting
// gives its value. Each faulty line is reported under the file's shown name
// (ShownName); false when there was one.
bool TakeFileLines(const Run& run, std::string_view shown,
                   const std::vector<patchfile::Line>& lines,
                   const profiles::FirmwareProfile& profile, std::vector<Entry>& entries) {
  bool clean = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const patchfile::Line& line = lines[i];
    if (patchfile::IsSkipped(line)) continue;
    image::Settings scratch;
    patchfile::LineEffect effect = patchfile::ExamineLine(line, scratch, profile);
    unsigned number = static_cast<unsigned>(i + 1);
    if (effect.fault) {
      clean = false;
      Say(run, shown, ":", std::to_string(number), ": ",
          patchfile::FaultReason(line, *effect.fault, profile).view());
      continue;
    }
    edit::SettingKey key{effect.keyword, effect.parameter};
    for (Entry& entry : entries) {
      if (entry.key == key) entry = Entry{key, line, Origin::kFile, number};
    }
  }
  return clean;
}

// The screen mode for the run of the screen: the terminal restored on every
// way out.
class ScreenMode {
 public:
  ScreenMode() { platform::console::Prepare(platform::console::Output::kTerminalScreen); }
  ~ScreenMode() {
    platform::console::Finish();
    platform::terminal::Close();
  }
  ScreenMode(const ScreenMode&) = delete;
  ScreenMode& operator=(const ScreenMode&) = delete;
};

void EnterScreenModeOrEnd(const Run& run) {
  int columns = 0;
  int lines = 0;
  switch (platform::terminal::EnterScreenMode(columns, lines)) {
    case platform::terminal::ScreenModeRefusal::kNone:
      return;
    case platform::terminal::ScreenModeRefusal::kNoTerminal:
      Say(run,
          "edit: the settings screen needs a terminal on standard input; without one, "
          "use parmpatch apply -e LINE");
      End(exit_codes::kUsage);
    case platform::terminal::ScreenModeRefusal::kTooSmall:
      Say(run,
          "edit: the settings screen needs a terminal of at least 80 columns and 25 lines; "
          "this one has ",
          std::to_string(columns), " columns and ", std::to_string(lines), " lines");
      End(exit_codes::kUsage);
  }
}

void RunScreen(const Run& run, edit::EditSession& session) {
  EnterScreenModeOrEnd(run);
  int lost = 0;
  try {
    ScreenMode mode;
    edit::RunEditScreen(session);
  } catch (const edit::TerminalLost& gone) {
    lost = gone.error;
  }
  if (lost != 0) {
    Say(run, "edit: the terminal: ", files::ErrorText(lost), "; nothing more was saved");
    End(exit_codes::kIoError);
  }
}

int EditPatchFile(Run& run, const EditOptions& options) {
  LoadedImage loaded;
  const profiles::FirmwareProfile* profile = ReleaseOfLetter(options.release);
  if (!options.image.empty()) {
    LoadImage(run, options.image, loaded, options.bank);
    if (!IsOfReleaseAsked(run, options.image, *loaded.profile, profile)) {
      return exit_codes::kDataError;
    }
    profile = loaded.profile;
  }
  std::string original = ReadWhole(run, options.file, true);
  std::vector<patchfile::Line> lines = edit::LinesOf(original);
  if (profile == nullptr && !lines.empty()) profile = dump::ReleaseOfDump(lines.front().view());
  if (profile == nullptr) profile = &profiles::kRelease122i;

  edit::EditSession session;
  session.profile = profile;
  session.entries = edit::EntriesOf(*profile);
  if (!options.image.empty()) {
    edit::TakeImageValues(loaded.image, *profile, session.entries);
    session.base = image::ImageSettings(loaded.image, *profile);
    session.image_values_dim = true;
  } else {
    image::FirmwareImage none{};
    session.base = image::ImageSettings(none, *profile);
  }
  if (!TakeFileLines(run, ShownName(run, options.file), lines, *profile, session.entries)) {
    return exit_codes::kDataError;
  }
  session.title = "parmpatch edit " + options.file + "  (release " + std::string(profile->release) +
                  (options.image.empty() ? "" : ", values in grey from " + options.image) + ")";
  session.saved_to = options.file;
  session.save = [&run, &options, &original, profile](std::vector<Entry>& entries) {
    std::vector<edit::NewValue> values;
    for (const Entry& entry : entries) {
      if (entry.origin == Origin::kEdited) {
        values.push_back({entry.key, edit::ValueText(entry.line, entry.key)});
      }
    }
    std::string edited = edit::EditedPatchFile(original, values, *profile);
    std::string failed = SaveBytes(run, options.file, edited);
    if (!failed.empty()) return failed;
    original = std::move(edited);
    // The changed settings now have their lines in the file.
    std::vector<patchfile::Line> lines = edit::LinesOf(original);
    for (Entry& entry : entries) {
      if (entry.origin != Origin::kEdited) continue;
      entry.origin = Origin::kFile;
      for (std::size_t i = lines.size(); i-- > 0;) {
        if (edit::SettingOfLine(lines[i], *profile) == entry.key) {
          entry.line_number = static_cast<unsigned>(i + 1);
          break;
        }
      }
    }
    return std::string();
  };
  RunScreen(run, session);
  return exit_codes::kSuccess;
}

int EditImage(Run& run, const EditOptions& options) {
  // As apply reads an image: raw binary or records, one bank of a file of
  // two, an image of another size refused.
  auto file = std::make_unique_for_overwrite<LoadedFile>();
  LoadFile(run, options.file, *file);
  LoadedImage loaded;
  TakeImage(run, options.file, *file, options.bank, loaded, OtherSize::kRefuse);
  if (!IsOfReleaseAsked(run, options.file, *loaded.profile, ReleaseOfLetter(options.release))) {
    return exit_codes::kDataError;
  }
  const profiles::FirmwareProfile& profile = *loaded.profile;
  edit::EditSession session;
  session.profile = &profile;
  session.entries = edit::EntriesOf(profile);
  edit::TakeImageValues(loaded.image, profile, session.entries);
  session.base = image::ImageSettings(loaded.image, profile);
  session.title = "parmpatch edit " + options.file + " -o " + options.output + "  (release " +
                  std::string(profile.release) + ")";
  session.saved_to = options.output;
  // Written as apply writes it: in the format of OUTPUT's extension, a file
  // of two banks whole with only the edited bank changed.
  session.save = [&run, &options, &loaded, &session, &file](std::vector<Entry>& entries) {
    image::Settings settings = edit::SettingsOf(entries, session.base, *session.profile);
    // The bank is the only part of the file that an edit changes: it is
    // patched where it lies, from the image as it was read.
    image::FirmwareImage& patched = file->bank(options.bank);
    patched = loaded.image;
    image::ApplySettings(settings, *session.profile, patched);
    int error = CreateImageOutput(run, options.output);
    if (error == 0) {
      error = WriteInFormat(run.output, file->view(), OutputFormat("", options.output),
                            LastPart(options.output));
      if (error == 0) error = files::Close(run.output);
      if (error != 0) files::Abandon(run.output);
    }
    if (error == 0) return std::string();
    return NothingSaved(options.output, error);
  };
  RunScreen(run, session);
  return exit_codes::kSuccess;
}

}  // namespace

int Edit(Run& run, const EditOptions& options) {
  return options.output.empty() ? EditPatchFile(run, options) : EditImage(run, options);
}

}  // namespace command
