// What the reading subcommands do (operations.h), for parmpatch's
// subcommands and parmdump alike; their options are the *_command.cpp files'.
#include "command/operations.h"

#include <algorithm>
#include <memory>
#include <string>

#include "command/check.h"
#include "command/diff.h"
#include "command/dump.h"
#include "command/findings.h"
#include "command/inputs.h"
#include "command/output.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "profiles/releases.h"

namespace command {

namespace exit_codes = platform::exit_codes;
namespace files = platform::files;

namespace {

// The dump as a terminal shows it: every byte outside printable ASCII as
// "?", and a note that says so and where the exact form is to be had.
int ShowDump(Run& run, int descriptor, const dump::DumpText& text, bool with_password) {
  output::Output out(descriptor);
  for (std::size_t i = 0; i < text.count; ++i) out.Line(text.lines[i].view(), dump::kPatchLineEnd);
  if (std::size_t shown = out.ShownAsQuestionMarks(); shown > 0) {
    // What the terminal shows is not what the image holds: the comment says
    // where the exact form is to be had.
    dump::TextLine note("; ");
    note.AppendDecimal(static_cast<unsigned>(shown));
    note.Append(shown == 1 ? " byte outside printable ASCII is"
                           : " bytes outside printable ASCII are");
    note.Append(" shown as \"?\" on the terminal; the exact form needs ");
    if (run.parmdump_rules) {
      note.Append("a redirect to a file: ");
      note.Append(with_password ? "(umask 077; parmdump --password IMAGE > FILE)"
                                : "parmdump IMAGE > FILE");
    } else {
      note.Append(with_password ? "parmpatch dump --password -o FILE IMAGE"
                                : "parmpatch dump -o FILE IMAGE");
    }
    out.Line(note.view(), dump::kPatchLineEnd);
  }
  return Finish(run, out.Flush(), exit_codes::kSuccess);
}

// The text into the output file, saved as the patchers save an image; a
// terminal named as the output shows it as standard output on one does.
int SaveText(Run& run, std::string_view name, const dump::DumpText& text, bool with_password,
             const NamedInput& image) {
  if (int error = files::Create(name, run.output, files::NameRules::kLinux); error != 0) {
    RefuseFile(run, QuotedName(name), error, exit_codes::kCannotCreate);
  }
  RefuseAnInputAsOutput(run, name, std::span(&image, 1));
  if (files::IsTerminal(run.output)) {
    int exit_code = ShowDump(run, run.output.descriptor.get(), text, with_password);
    files::Abandon(run.output);
    return exit_code;
  }
  std::string all;
  for (std::size_t i = 0; i < text.count; ++i) {
    all += text.lines[i].view();
    all += dump::kPatchLineEnd;
  }
  // The password in the clear is for its owner's eyes alone, also in a file
  // that was readable by others before.
  if (with_password) files::KeepPrivate(run.output);
  int error =
      files::Write(run.output, reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
  if (error == 0) error = files::Close(run.output);
  if (error != 0) {
    files::Abandon(run.output);
    RefuseFile(run, QuotedName(name), error, exit_codes::kIoError, FileStep::kRead);
  }
  return exit_codes::kSuccess;
}

// The findings of one file: its exit code.
int CheckOne(Run& run, std::string_view name, const profiles::FirmwareProfile* release,
             bool for_patchers, output::Output& out) {
  std::string shown = ShownName(run, name);
  const profiles::FirmwareProfile* image_release = nullptr;
  int error = run.parmdump_rules ? OpenInput(run, name, run.input)
                                 : OpenPatchFile(run, name, image_release);
  if (error != 0) {
    SayRefused(run, shown, error, FileStep::kOpen);
    return exit_codes::kNoInput;
  }
  if (image_release != nullptr) {
    files::Release(run.input);
    check::WriteFinding(out, shown, 0, findings::ImageGivenAsPatchFile(*image_release).view());
    return exit_codes::kFindings;
  }
  // The file is read once (a FIFO, a pipe): its first line is looked at
  // without being taken. A record file is an image, never read as lines.
  platform::FixedText<files::kLineCapacity> first;
  int peek_error = files::PeekLine(run.input, first);
  if (peek_error == 0 && IsRecordLine(first.view())) {
    files::Release(run.input);
    check::WriteFinding(out, shown, 0, kRecordFileNoPatchFile);
    return exit_codes::kDataError;
  }
  if (release == nullptr) {
    if (peek_error != 0) {
      files::Release(run.input);
      out.Flush();
      SayRefused(run, shown, peek_error, FileStep::kRead);
      return exit_codes::kNoInput;
    }
    release = dump::ReleaseOfDump(first.view());
    if (release == nullptr) release = &profiles::kRelease122i;
  }
  check::CheckFindings findings = check::CheckPatchFile(run.input,
                                                        {.profile = *release,
                                                         .name = shown,
                                                         .for_patchers = for_patchers,
                                                         .file_findings = !run.parmdump_rules},
                                                        out);
  files::Release(run.input);
  if (findings.io_error != 0) {
    out.Flush();
    SayRefused(run, shown, findings.io_error, FileStep::kRead);
    return exit_codes::kNoInput;
  }
  return findings.refused > 0    ? exit_codes::kDataError
         : findings.mistyped > 0 ? exit_codes::kFindings
                                 : exit_codes::kSuccess;
}

}  // namespace

int DumpImage(Run& run, std::string_view image_name, bool with_password, std::string_view output,
              int bank) {
  auto file = std::make_unique_for_overwrite<LoadedFile>();
  const profiles::FirmwareProfile& profile = LoadImage(run, image_name, *file, bank);
  dump::DumpText text =
      dump::DumpSettings(file->bank(bank), profile, ShownName(run, image_name), with_password,
                         run.parmdump_rules ? "parmdump --password" : "parmpatch dump --password",
                         !run.parmdump_rules);
  if (!output.empty() && output != kStandardInputName) {
    return SaveText(run, output, text, with_password, {ShownName(run, image_name), file->identity});
  }
  return ShowDump(run, platform::io::kStandardOutput, text, with_password);
}

int DiffImages(Run& run, std::string_view old_name, std::string_view new_name, bool across_releases,
               int bank) {
  if (old_name == kStandardInputName && new_name == kStandardInputName && !run.parmdump_rules) {
    Say(run, "standard input can be only one of the two images");
    End(exit_codes::kUsage);
  }
  auto old_file = std::make_unique_for_overwrite<LoadedFile>();
  auto new_file = std::make_unique_for_overwrite<LoadedFile>();
  const profiles::FirmwareProfile& old_profile = LoadImage(run, old_name, *old_file, bank);
  const profiles::FirmwareProfile& new_profile = LoadImage(run, new_name, *new_file, bank);
  if (&old_profile != &new_profile && !across_releases) {
    Say(run, ShownName(run, old_name), " is release ", old_profile.release, ", ",
        ShownName(run, new_name), " is release ", new_profile.release,
        ": their settings lie at other offsets");
    End(exit_codes::kDataError);
  }
  dump::DumpText diff =
      diff::DiffSettings({old_file->bank(bank), old_profile}, {new_file->bank(bank), new_profile});
  output::Output out(platform::io::kStandardOutput);
  for (std::size_t i = 0; i < diff.count; ++i) out.Line(diff.lines[i].view());
  return Finish(run, out.Flush(), diff.count == 0 ? exit_codes::kSuccess : exit_codes::kFindings);
}

int CheckFiles(Run& run, std::span<const std::string> names,
               const profiles::FirmwareProfile* release, bool for_patchers) {
  if (std::count(names.begin(), names.end(), kStandardInputName) > 1 && !run.parmdump_rules) {
    Say(run, "standard input can be checked only once");
    return exit_codes::kUsage;
  }
  output::Output out(platform::io::kStandardOutput);
  int exit_code = exit_codes::kSuccess;
  for (const std::string& name : names) {
    exit_code = std::max(exit_code, CheckOne(run, name, release, for_patchers, out));
  }
  return Finish(run, out.Flush(), exit_code);
}

}  // namespace command
