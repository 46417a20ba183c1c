// parmpatch apply [--release i|e] [--bank 0|1] [--format bin|ihex|srec]
//                 [--dry-run] [--lax] [-v] [-e LINE]... -o OUTPUT IMAGE [PATCHFILE]...
//
// Reads the firmware image IMAGE, applies the patch control files PATCHFILE
// in the order given, then the lines given with -e, and writes the patched
// image to OUTPUT. All names are
// Linux names, used exactly as given: any length, any directory, no
// matching of letter case, no ".bin" appended. In a shared directory (such
// as /tmp) a file, FIFO, device or link of another user is refused, as the
// patchers refuse it.
//
// - The release (1.22i or 1.22e) is told by the image's signon. With
//   --release i or --release e the image must be that release. An image of
//   another release, or with no signon of a known release: exit 65, saying
//   what was found.
// - The files are applied in order: a setting that several files set takes
//   the value of the last line that sets it, so a common file and a node's
//   own file build one image (parmpatch apply -o out/hill.bin fw/KX122I.BIN
//   nodes/common.txt nodes/hill.txt).
// - Each -e LINE is read as one line of a patch control file, after all the
//   files, in the order given (so the last -e that sets a setting wins); a
//   PATCHFILE is then optional. Its findings are named "-e:N", N its place
//   among the -e lines ("parmpatch: -e:2: PA18 Frack: 99 is outside 1 to
//   15"). A LINE that holds a carriage return, a line feed or a Ctrl-Z, which
//   would end a line of a file, is refused as wrong usage.
// - A setting that no line of any file sets keeps the image's own value:
//   SSID, ZIEL and DIGI included. This is where apply differs from
//   parmpatch-i and parmpatch-e, which write SSID 0, ZIEL4-0 and DIGI1-0
//   when no line sets them. So parmpatch dump --password X | parmpatch apply
//   -o Y X - gives Y equal to X byte for byte.
// - IMAGE may be raw binary, Intel HEX or S-records (told by its content);
//   a 27C512 file of two images (65536 bytes, or records at 8000 and
//   above) needs --bank 0 or 1 and is written whole, the other bank as it
//   was. The output is Intel HEX for .hex and .ihx, S-records for .s19,
//   .srec and .mot, else raw binary; --format overrides the extension.
// - "-" as a PATCHFILE reads standard input (at most once); "-" as IMAGE
//   reads the image from standard input. -o - writes the image to standard
//   output, which is refused when standard output is a terminal. -o IMAGE
//   replaces the input image.
// - Every finding of every file (a faulty line, and a line that the
//   patchers read in a way a sysop likely did not mean: see
//   command/findings.h) is reported before anything is written, one line
//   each on standard error, "parmpatch: FILE:LINE: FINDING", in the words of
//   parmpatch check ("parmpatch: nodes/hill.txt:3: PA18 Frack: 99 is outside
//   1 to 15"; standard input is named "standard input"); a password is never
//   shown. Then the run ends with exit 65 and nothing is written. So does an
//   image of another size than 32768 bytes.
// - --lax reads as the patchers read: a finding is not refused (nor shown,
//   unless -v or --dry-run), an image of another size is padded with the
//   byte 26 or cut to 32768 bytes. A faulty line is refused all the same.
// - The output is saved as the patchers save it: into a temporary file of
//   mode 0600 beside it, synced, given the mode of the file it replaces (a
//   new output keeps 0600), renamed over the output name, the directory
//   synced. The output name holds either its earlier content or the whole
//   new image, never a part; a refused or failed output leaves nothing.
// - --dry-run writes nothing and prints on standard output what would
//   change, one line per setting, as parmpatch diff prints it (nothing when
//   nothing would change); -o may then be left out.
// - Quiet on success. -v prints the changes after the save, in the same
//   form, on standard error (standard output may carry the image).
//
// Exit codes: 0 written (or, with --dry-run, read without a fault); 64
// wrong usage (an unknown option, no -o without --dry-run, standard input
// named twice); 65 a faulty line, or the image is not the release asked for
// or of no known release; 66 the image or a patch control file cannot be
// opened or read ("parmpatch: FILE: reason"; the other files are still read
// and their faults reported); 73 the output cannot be created ("parmpatch:
// OUTPUT: reason"; a missing directory is not made); 74 the output cannot
// be written, synced or renamed, or standard output fails; 128 + n when
// signal n ends the run, quietly (an unfinished output is removed).
#include "command/apply.h"

#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "command/check.h"
#include "command/diff.h"
#include "command/dump.h"
#include "command/findings.h"
#include "command/formats.h"
#include "command/help.h"
#include "command/inputs.h"
#include "command/output.h"
#include "image/firmware_image.h"
#include "image/settings.h"
#include "patchfile/reader.h"
#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "platform/process/signals.h"
#include "profiles/releases.h"

namespace command {
namespace {

namespace exit_codes = platform::exit_codes;
namespace files = platform::files;

// How the lines given with -e are named in findings: "-e:N".
constexpr std::string_view kGivenLineName = "-e";

// "parmpatch: FILE:LINE: finding" on standard error, each refused line and,
// unless the run is lax, each other finding; every one is counted.
class ReportedFindings final : public findings::FindingSink {
 public:
  ReportedFindings(const Run& run, std::string_view name, bool shown_when_not_refused,
                   output::Output& errors)
      : run_(run), name_(name), shown_when_not_refused_(shown_when_not_refused), errors_(errors) {}
  void Found(unsigned line_number, const findings::Finding& finding) override {
    if (!finding.refused && !shown_when_not_refused_) return;
    errors_.Write(run_.program);
    errors_.Write(": ");
    check::WriteFinding(errors_, name_, line_number, finding.text.view());
  }

 private:
  const Run& run_;
  std::string_view name_;
  bool shown_when_not_refused_;
  output::Output& errors_;
};

// A finding that is not refused is shown unless the run is lax and quiet.
bool ShowsEveryFinding(const ApplyOptions& options) {
  return !options.lax || options.verbose || options.dry_run;
}

struct Refusals {
  unsigned refused = 0;   // lines the patchers refuse too
  unsigned findings = 0;  // lines they read, though likely not as meant
};

// Reads one patch control file to its end into the settings, past every
// faulty line, and reports each finding. False when the file cannot be
// opened or read (said too); the run goes on with the next file, so that
// every finding of every file is told at once.
bool ReadPatchFile(Run& run, std::string_view name, image::Settings& settings,
                   const profiles::FirmwareProfile& profile, const ApplyOptions& options,
                   output::Output& errors, Refusals& refusals, std::vector<NamedInput>& read) {
  std::string shown = ShownName(run, name);
  auto refuse = [&](int error) {
    if (error == EINTR) ActOnSignals();
    (void)errors.Flush();
    Say(run, shown, ": ", files::ErrorText(error));
    return false;
  };
  ReportedFindings reported(run, shown, ShowsEveryFinding(options), errors);
  const profiles::FirmwareProfile* image_release = nullptr;
  if (int error = OpenPatchFile(run, name, image_release); error != 0) return refuse(error);
  if (image_release != nullptr) {
    ++refusals.findings;
    reported.Found(0, {false, findings::ImageGivenAsPatchFile(*image_release)});
    if (!options.lax) {
      files::Release(run.input);
      return true;
    }
    // The patchers read it all the same, as lines.
  }
  // A record file is an image, never read as lines.
  int peek_error = 0;
  if (IsRecordFile(run.input, peek_error)) {
    files::Release(run.input);
    ++refusals.refused;
    reported.Found(0, {true, findings::FindingText(kRecordFileNoPatchFile)});
    return true;
  }
  if (peek_error != 0) {
    files::Release(run.input);
    return refuse(peek_error);
  }
  read.push_back({shown, files::IdentityOf(run.input)});
  findings::FileFindings found = findings::FindInPatchFile(run.input, settings, profile, reported);
  refusals.refused += found.refused;
  refusals.findings += found.others;
  if (found.io_error != 0) {
    files::Release(run.input);
    return refuse(found.io_error);
  }
  return true;
}

// The -e lines, each as a line of a patch control file, after the files.
void ReadGivenLines(const Run& run, const ApplyOptions& options, image::Settings& settings,
                    const profiles::FirmwareProfile& profile, output::Output& errors,
                    Refusals& refusals) {
  ReportedFindings reported(run, kGivenLineName, ShowsEveryFinding(options), errors);
  // The -e line that last set each setting: a setting given twice among
  // them is a finding, as in a file; one that a file set is not.
  findings::SettingLines last_set;
  unsigned number = 0;
  for (const std::string& given : options.lines) {
    ++number;
    // A line of a file is cut to its capacity, and so is this one.
    patchfile::Line line(std::string_view(given).substr(0, patchfile::Line::kCapacity));
    // Examined once: into the settings, and for its findings.
    bool skipped = patchfile::IsSkipped(line);
    patchfile::LineEffect effect =
        skipped ? patchfile::LineEffect{} : patchfile::ExamineLine(line, settings, profile);
    findings::LineFindings found = findings::FindingsOfLine(line, given.size(), effect, profile);
    for (std::size_t i = 0; i < found.count; ++i) {
      ++(found.items[i].refused ? refusals.refused : refusals.findings);
      reported.Found(number, found.items[i]);
    }
    if (skipped) continue;
    if (effect.fault || (effect.keyword == nullptr && effect.parameter == 0)) continue;
    unsigned& earlier = last_set.Of(effect);
    if (earlier != 0) {
      findings::Finding again{false,
                              findings::FindingText("set again, replacing the value of -e:")};
      again.text.AppendDecimal(earlier);
      again.text.Append(": ");
      again.text.Append(findings::ShownLine(line).view());
      ++refusals.findings;
      reported.Found(number, again);
    }
    earlier = number;
  }
}

// The place of the first -e line that a file could not hold as one line, or 0.
unsigned FirstLineWithALineEnd(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find_first_of("\r\n\x1a") != std::string::npos) {
      return static_cast<unsigned>(i + 1);
    }
  }
  return 0;
}

void WriteChanges(const dump::DumpText& changes, output::Output& out) {
  for (std::size_t i = 0; i < changes.count; ++i) out.Line(changes.lines[i].view());
}

// Creates, writes and closes the output; ends the run when it cannot, or
// when the output is one of the patch control files read.
void Save(Run& run, std::string_view name, std::span<const std::uint8_t> bytes,
          image::RecordFormat format, std::string_view header,
          std::span<const NamedInput> patch_files) {
  int error = CreateImageOutput(run, name);
  if (error != 0) RefuseFile(run, QuotedName(name), error, exit_codes::kCannotCreate);
  RefuseAnInputAsOutput(run, name, patch_files);
  error = WriteInFormat(run.output, bytes, format, header);
  if (error == 0) error = files::Close(run.output);
  if (error != 0) {
    // The output name keeps what it held: the entry removes the unfinished
    // file. A reader of standard output that has gone ends the run quietly.
    if (name == kStandardOutputName && error == EPIPE) {
      End(Finish(run, EPIPE, exit_codes::kSuccess));
    }
    files::Abandon(run.output);  // before the message, which names what is left
    RefuseFile(run, QuotedName(name), error, exit_codes::kIoError);
  }
}

}  // namespace

int CreateImageOutput(Run& run, std::string_view name) {
  int error = name == kStandardOutputName
                  ? files::CreateStandardOutput(run.output)
                  : files::Create(name, run.output, files::NameRules::kLinux);
  // A terminal named as the output takes no image, as standard output on one
  // takes none.
  if (error == 0 && files::IsTerminal(run.output)) {
    files::Abandon(run.output);
    error = files::kErrorTerminalNamed;
  }
  return error;
}

int Apply(Run& run, const ApplyOptions& options) {
  int standard_inputs = options.image == kStandardInputName ? 1 : 0;
  for (const std::string& name : options.patch_files) {
    if (name == kStandardInputName) ++standard_inputs;
  }
  if (standard_inputs > 1) {
    Say(run, "apply: standard input (-) can be read only once");
    return exit_codes::kUsage;
  }
  if (options.patch_files.empty() && options.lines.empty()) {
    Say(run, "apply: nothing to apply: give a PATCHFILE or -e LINE");
    return exit_codes::kUsage;
  }
  if (unsigned at = FirstLineWithALineEnd(options.lines); at != 0) {
    Say(run, "apply: -e:", std::to_string(at),
        ": holds a line end or a Ctrl-Z; give each line its own -e");
    return exit_codes::kUsage;
  }
  if (options.output.empty() && !options.dry_run) {
    Say(run, "apply: no output given: -o OUTPUT (or --dry-run)");
    return exit_codes::kUsage;
  }

  auto file = std::make_unique_for_overwrite<LoadedFile>();
  LoadFile(run, options.image, *file);
  const profiles::FirmwareProfile& profile = CheckBank(
      run, options.image, *file, options.bank, options.lax ? OtherSize::kTake : OtherSize::kRefuse);
  if (!IsOfReleaseAsked(run, options.image, profile, ReleaseOfLetter(options.release))) {
    return exit_codes::kDataError;
  }
  // The image is patched where it was read, and written from there.
  image::FirmwareImage& image = file->bank(options.bank);

  // Every file is read, and every faulty line of each reported, before
  // anything is written.
  image::Settings settings = image::ImageSettings(image, profile);
  // Its buffer off the stack: the frames of the reading stay near its top.
  auto errors_output = std::make_unique<output::Output>(platform::io::kStandardError);
  output::Output& errors = *errors_output;
  Refusals refusals;
  bool all_read = true;
  std::vector<NamedInput> read;  // the image may be replaced; they may not
  for (const std::string& name : options.patch_files) {
    all_read =
        ReadPatchFile(run, name, settings, profile, options, errors, refusals, read) && all_read;
  }
  ReadGivenLines(run, options, settings, profile, errors, refusals);
  (void)errors.Flush();
  if (!all_read) return exit_codes::kNoInput;
  if (refusals.refused > 0 || (refusals.findings > 0 && !options.lax)) {
    return exit_codes::kDataError;
  }

  // The changes are told only when they are shown: then against a copy of
  // the image as it was read.
  std::unique_ptr<image::FirmwareImage> as_read;
  if (options.dry_run || options.verbose) as_read = std::make_unique<image::FirmwareImage>(image);
  image::ApplySettings(settings, profile, image);
  auto changes = [&] { return diff::DiffSettings({*as_read, profile}, {image, profile}); };
  if (options.dry_run) {
    output::Output out(platform::io::kStandardOutput);
    WriteChanges(changes(), out);
    return Finish(run, out.Flush(), exit_codes::kSuccess);
  }
  // A file of two banks is written whole, the other bank as it was.
  Save(run, options.output, file->view(), OutputFormat(options.format, options.output),
       LastPart(options.output == kStandardOutputName ? options.image : options.output), read);
  if (options.verbose) {
    WriteChanges(changes(), errors);
    (void)errors.Flush();
  }
  return exit_codes::kSuccess;
}

}  // namespace command
