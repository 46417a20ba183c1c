// parmdump: reads a firmware image's settings back. It writes nothing but
// standard output and standard error, and never an image.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dump/check.h"
#include "dump/diff.h"
#include "dump/dump.h"
#include "dump/output.h"
#include "image/firmware_image.h"
#include "patchfile/summary.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/terminal/io.h"
#include "platform/terminal/terminal.h"
#include "profiles/releases.h"

namespace {

namespace files = platform::files;

// Shares the value 1 with kExitMistyped: each means that the run went through and found something.
constexpr int kExitDiffers = 1;
constexpr int kExitMistyped = 1;
// From here on the values follow the BSD sysexits.h convention, so that a script can tell a wrong
// call from bad input and from a failed write.
constexpr int kExitUsage = 64;
constexpr int kExitDataError = 65;
constexpr int kExitNoInput = 66;
constexpr int kExitIoError = 74;

constexpr std::string_view kUsage =
    "usage: parmdump [--password] IMAGE\n"
    "       parmdump --diff OLD NEW\n"
    "       parmdump --summary IMAGE\n"
    "       parmdump --check [--release i|e] PATCHFILE\n";

constexpr std::string_view kHelp =
    "\n"
    "Reads the settings of a Korvix node firmware image (release 1.22i or 1.22e,\n"
    "told by its signon) and never writes an image.\n"
    "\n"
    "  parmdump IMAGE           the image's settings as a patch control file (CR LF\n"
    "                           line ends) that parmpatch-i or parmpatch-e applies;\n"
    "                           the password is left out\n"
    "  --password               writes the PWRD line too (the password in the clear)\n"
    "  --diff OLD NEW           one line per setting in which the two images differ;\n"
    "                           bytes outside the settings are not compared; exit 0\n"
    "                           when no setting differs, 1 when one does\n"
    "  --summary IMAGE          the settings summary of interactive mode, as text\n"
    "  --check PATCHFILE        the lines a patcher would refuse, pass over although\n"
    "                           they look like settings, or read twice, and a Ctrl-Z\n"
    "                           that hides lines after it; exit 0 when clean, 1 when\n"
    "                           something looks mistyped, 65 when a line is refused\n"
    "  --release i|e            the release --check reads for (default i)\n"
    "\n"
    "On a terminal every byte outside printable ASCII is shown as \"?\"; a dump\n"
    "into a file or a pipe is exact.\n"
    "\n"
    "Exit codes: 64 wrong usage, 65 no known signon (or two releases to --diff),\n"
    "66 a file cannot be opened or read, 74 standard output cannot be written.\n"
    "See man parmdump.\n";

// One line on standard error; on a terminal, as printable ASCII (a file name
// may hold any byte).
template <typename... Parts>
void Say(const Parts&... parts) {
  platform::FixedText<4200> line("parmdump: ");
  (line.Append(std::string_view(parts)), ...);
  // The test is made on standard error's own descriptor, because standard output may be redirected
  // while messages still reach a terminal. Into a file or a pipe the bytes go unchanged.
  if (platform::terminal::IsTerminal(platform::io::kStandardError)) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      line[i] = platform::terminal::Glyph(static_cast<std::uint8_t>(line[i]));
    }
  }
  // Added after the replacement above, which would otherwise turn the line end itself into a
  // question mark.
  line.Append('\n');
  (void)files::WriteAll(platform::io::kStandardError, line.view());
}

int Usage(std::string_view problem) {
  Say(problem);
  (void)files::WriteAll(platform::io::kStandardError, kUsage);
  return kExitUsage;
}

// Ends with the first failed write of standard output, if any.
int Finish(dump::Output& out, int exit_code) {
  // Write errors are looked at only here, so the modes write their lines without checking each
  // one. A failed write replaces the mode's own result: a diff that found differences then exits
  // 74, not 1.
  if (int error = out.Flush(); error != 0) {
    Say("cannot write standard output: ", std::strerror(error));
    return kExitIoError;
  }
  return exit_code;
}

// profile stays null until Load has recognised the signon; the callers dereference it only after
// Load has returned 0.
struct LoadedImage {
  image::FirmwareImage image{};
  const profiles::FirmwareProfile* profile = nullptr;
};

// A file that cannot be opened or read: the reason (the system's, or the file
// layer's own, such as several files matching the name) and the exit code.
int RefuseFile(std::string_view what, std::string_view name, int error) {
  Say(what, name, ": ", files::ErrorText(error));
  return kExitNoInput;
}

// 0, or the exit code after the reason has been said.
int Load(std::string_view name, LoadedImage& loaded) {
  // One static object serves every call. --diff loads its images strictly one after the other, and
  // each is read into its own LoadedImage before the next open.
  static files::InputFile file;
  if (int error = files::OpenRead(name, file); error != 0) {
    return RefuseFile("cannot open ", name, error);
  }
  if (image::IoResult failed = image::ReadImage(file, loaded.image)) {
    files::Release(file);
    return RefuseFile("cannot read ", name, failed->error);
  }
  // The search goes on after a match, so that an image with both signons is refused instead of
  // being read with the offsets of whichever release comes first in kReleases.
  for (const profiles::FirmwareProfile* profile : profiles::kReleases) {
    if (!image::HasSignon(loaded.image, profile->signon)) continue;
    if (loaded.profile != nullptr) {
      Say(name, ": holds the signons of both releases; which one it is cannot be told");
      return kExitDataError;
    }
    loaded.profile = profile;
  }
  if (loaded.profile == nullptr) {
    Say(name, ": no signon of a known release (1.22i, 1.22e) between offsets 19001 and 25000");
    return kExitDataError;
  }
  return 0;
}

int Dump(std::string_view name, bool with_password) {
  LoadedImage loaded;
  if (int code = Load(name, loaded); code != 0) return code;
  dump::DumpText text = dump::DumpSettings(loaded.image, *loaded.profile, name, with_password);
  dump::Output out(platform::io::kStandardOutput);
  for (std::size_t i = 0; i < text.count; ++i) out.Line(text.lines[i].view(), dump::kPatchLineEnd);
  // Asked after the last settings line, so that the count takes in the whole dump. The note starts
  // with a semicolon, which makes it a comment in the patch control file.
  if (std::size_t shown = out.ShownAsQuestionMarks(); shown > 0) {
    // What the terminal shows is not what the image holds: the comment says
    // where the exact form is to be had.
    dump::TextLine note("; ");
    dump::AppendNumber(note, static_cast<unsigned>(shown));
    note.Append(shown == 1 ? " byte outside printable ASCII is"
                           : " bytes outside printable ASCII are");
    note.Append(" shown as \"?\" on the terminal; the exact form needs a redirect to a file: ");
    // With the password in the dump, the suggested command sets a umask first, so that a newly
    // made file is open to its owner alone; the parentheses keep that umask inside a subshell.
    note.Append(with_password ? "(umask 077; parmdump --password IMAGE > FILE)"
                              : "parmdump IMAGE > FILE");
    out.Line(note.view(), dump::kPatchLineEnd);
  }
  return Finish(out, 0);
}

int Diff(std::string_view old_name, std::string_view new_name) {
  LoadedImage old_image;
  LoadedImage new_image;
  if (int code = Load(old_name, old_image); code != 0) return code;
  if (int code = Load(new_name, new_image); code != 0) return code;
  // Both pointers come from kReleases, so comparing addresses compares releases. DiffSettings
  // takes a single profile for both images and needs them to share it.
  if (old_image.profile != new_image.profile) {
    Say(old_name, " is release ", old_image.profile->release, ", ", new_name, " is release ",
        new_image.profile->release, ": their settings lie at other offsets");
    return kExitDataError;
  }
  dump::DumpText diff = dump::DiffSettings(old_image.image, new_image.image, *old_image.profile);
  dump::Output out(platform::io::kStandardOutput);
  for (std::size_t i = 0; i < diff.count; ++i) out.Line(diff.lines[i].view());
  return Finish(out, diff.count == 0 ? 0 : kExitDiffers);
}

int Summary(std::string_view name) {
  LoadedImage loaded;
  if (int code = Load(name, loaded); code != 0) return code;
  namespace console = platform::console;
  const profiles::FirmwareProfile& profile = *loaded.profile;
  // From here the summary is drawn by the display code into a screen model, and its text is then
  // read back from the cells; nothing is formatted a second time here.
  image::Settings settings = dump::SettingsAfterOwnDump(loaded.image, profile);
  // The screen of interactive mode at its second question, in a screen model.
  console::Prepare(console::Output::kModelOnly);
  console::HighIntensity();
  (void)console::Write(profile.banner);
  (void)console::EndLine();
  console::NormalIntensity();
  (void)patchfile::ShowSummary(settings, profile);
  const platform::Screen& screen = console::Model();
  dump::Output out(platform::io::kStandardOutput);
  for (int line = 1; line < screen.line; ++line) {
    platform::FixedText<platform::kScreenColumns> text;
    // Only the character of a cell is used, so the intensities set above leave no trace. Glyph is
    // applied even when the output is a file, unlike in a dump, which stays exact there.
    for (const platform::Cell& cell : screen.rows[line - 1]) {
      text.Append(platform::terminal::Glyph(cell.character));
    }
    out.Line(dump::TrimmedRight(text.view()));
  }
  return Finish(out, 0);
}

int Check(std::string_view name, const profiles::FirmwareProfile& profile) {
  static files::InputFile file;
  if (int error = files::OpenRead(name, file); error != 0) {
    return RefuseFile("cannot open ", name, error);
  }
  dump::Output out(platform::io::kStandardOutput);
  dump::CheckFindings findings = dump::CheckPatchFile(file, profile, name, out);
  if (findings.io_error != 0) {
    // The findings made before the failed read are still sent out, ahead of the message. The
    // result of that flush is dropped, because the read error already decides the exit code, 66.
    files::Release(file);
    (void)out.Flush();
    return RefuseFile("cannot read ", name, findings.io_error);
  }
  // A remark, not a finding: it leaves the exit code as it is.
  if (findings.line_feeds_alone) {
    dump::TextLine note;
    dump::AppendShown(note, name);
    note.Append(": its lines end in line feeds alone; the patchers read them as line ends");
    out.Line(note.view());
  }
  // The gravest finding wins: one refused line and three mistyped ones give 65, mistyped lines
  // alone give 1.
  int exit_code = findings.refused > 0 ? kExitDataError : findings.mistyped > 0 ? kExitMistyped : 0;
  return Finish(out, exit_code);
}

}  // namespace

// The first word picks the mode, and the modes that read files then check the exact number of
// words. Options are not looked for behind an image name: IMAGE --password has two words and ends
// with "one image, please".
int main(int argc, char** argv) {
  // With --password the node's password passes through memory: no core file
  // may hold it, and no other process of the user may read it.
  platform::MakeUndumpable();
  std::string_view arguments[8];
  int count = argc - 1;
  // Must come before the copying loop, as the array has room for eight words.
  if (count > 8) return Usage("too many arguments");
  for (int i = 0; i < count; ++i) arguments[i] = argv[i + 1];
  if (count == 0) return Usage("no image given");
  std::string_view first = arguments[0];
  if (first == "--help" || first == "-h") {
    (void)files::WriteAll(platform::io::kStandardOutput, kUsage);
    (void)files::WriteAll(platform::io::kStandardOutput, kHelp);
    return 0;
  }
  if (first == "--version") {
    (void)files::WriteAll(platform::io::kStandardOutput, "parmdump (parmpatch version V3.2)\n");
    return 0;
  }
  if (first == "--diff") {
    if (count != 3) return Usage("--diff takes two images");
    return Diff(arguments[1], arguments[2]);
  }
  if (first == "--summary") {
    if (count != 2) return Usage("--summary takes one image");
    return Summary(arguments[1]);
  }
  if (first == "--check") {
    const profiles::FirmwareProfile* profile = &profiles::kRelease122i;
    int at = 1;
    // --release is recognised only in the full form of four words, which moves the file name from
    // index 1 to 3. Without a file name, "--check --release i" has three words, at stays 1, and
    // the count check below refuses it.
    if (count == 4 && arguments[1] == "--release") {
      if (arguments[2] == "i") {
        profile = &profiles::kRelease122i;
      } else if (arguments[2] == "e") {
        profile = &profiles::kRelease122e;
      } else {
        return Usage("--release takes i or e");
      }
      at = 3;
    }
    if (count != at + 1) return Usage("--check takes one patch control file");
    return Check(arguments[at], *profile);
  }
  bool with_password = first == "--password";
  int at = with_password ? 1 : 0;
  if (count != at + 1) return Usage("one image, please");
  // A lone "-" passes as an image name, while a longer word with a leading dash is refused; a file
  // so named can be given as ./-name.
  if (arguments[at].starts_with("-") && arguments[at].size() > 1) {
    return Usage("unknown option");
  }
  return Dump(arguments[at], with_password);
}
