#include "dump/check.h"

#include <array>
#include <cstdio>
#include <optional>

#include "dump/dump.h"
#include "patchfile/reader.h"
#include "platform/text/ascii.h"

namespace dump {
namespace {

using patchfile::Keyword;
using patchfile::Line;

// What the user sees of a line: no password character, nothing that a
// terminal would take for a control sequence.
TextLine ShownLine(const Line& line) {
  Line masked = line;
  patchfile::MaskPassword(masked);
  TextLine shown;
  AppendShown(shown, masked.view());
  return shown;
}

// "NAME:LINE: what", without the line end.
void WriteFinding(Output& out, std::string_view name, unsigned number, std::string_view what) {
  TextLine text;
  AppendShown(text, name);
  char at[16];
  std::snprintf(at, sizeof at, ":%u: ", number);
  text.Append(at);
  text.Append(what);
  out.Write(text.view());
}

void Report(Output& out, std::string_view name, unsigned number, std::string_view what,
            const Line& line) {
  WriteFinding(out, name, number, what);
  out.Write(": ");
  out.Line(ShownLine(line).view());
}

// The keyword or parameter prefix that the text begins with, in the release.
bool BeginsLikeASetting(std::string_view text, const profiles::FirmwareProfile& profile) {
  Line line(text);
  return patchfile::MatchKeyword(line, profile) != nullptr || patchfile::IsParameterLine(line);
}

// A line that begins with a keyword of a release with ZIEL and DIGI, read for
// one without.
bool OnlyInOtherReleases(const Line& line, const profiles::FirmwareProfile& profile) {
  for (const Keyword& keyword : patchfile::kKeywords) {
    if (keyword.routes_only && !profile.has_ziel_digi &&
        line.view().substr(0, keyword.word.size()) == keyword.word) {
      return true;
    }
  }
  return false;
}

// Why a skipped line looks like a setting all the same, or nothing.
std::string_view SkippedSetting(const Line& line, const profiles::FirmwareProfile& profile) {
  std::string_view text = line.view();
  if (text.empty()) return {};
  if (text[0] == ' ' || text[0] == '\t') {
    std::size_t start = text.find_first_not_of(" \t");
    if (start != std::string_view::npos && BeginsLikeASetting(text.substr(start), profile)) {
      return "passed over as a comment because it begins with a blank";
    }
    return {};
  }
  if (platform::IsLowerCase(text[0])) {
    Line upper(text.substr(0, 4));
    for (std::size_t i = 0; i < upper.size(); ++i) upper[i] = platform::UpperCase(upper[i]);
    if (BeginsLikeASetting(upper.view(), profile)) {
      return "passed over as a comment because it begins with a lower-case letter";
    }
  }
  return {};
}

// The line at which each setting was last set: the nine text settings, then
// the 33 parameters.
struct SetAt {
  std::array<unsigned, patchfile::kKeywords.size()> keywords{};
  std::array<unsigned, image::kParamCount> parameters{};

  unsigned& For(const patchfile::LineEffect& effect) {
    if (effect.keyword != nullptr) {
      return keywords[static_cast<std::size_t>(effect.keyword - patchfile::kKeywords.data())];
    }
    return parameters[static_cast<std::size_t>(effect.parameter - 1)];
  }
};

void ExamineForCheck(const Line& line, unsigned number, const profiles::FirmwareProfile& profile,
                     std::string_view name, Output& out, SetAt& set_at, CheckFindings& findings) {
  if (patchfile::IsSkipped(line)) {
    std::string_view why = SkippedSetting(line, profile);
    if (!why.empty()) {
      ++findings.mistyped;
      Report(out, name, number, why, line);
    }
    return;
  }
  image::Settings scratch;
  patchfile::LineEffect effect = patchfile::ExamineLine(line, scratch, profile);
  if (effect.fault) {
    ++findings.refused;
    const image::ErrorCodeEntry& error = image::Describe(*effect.fault);
    TextLine what("refused (exit ");
    AppendNumber(what, static_cast<unsigned>(error.exit_code));
    what.Append("): ");
    what.Append(error.message);
    Report(out, name, number, what.view(), line);
    return;
  }
  if (effect.keyword == nullptr && effect.parameter == 0) {
    ++findings.mistyped;
    TextLine what("ignored: ");
    if (OnlyInOtherReleases(line, profile)) {
      what.Append(line.view().substr(0, 4));
      what.Append(" is no setting of release ");
    } else {
      what.Append("it begins with no keyword of release ");
    }
    what.Append(profile.release);
    Report(out, name, number, what.view(), line);
    return;
  }
  unsigned& earlier = set_at.For(effect);
  if (earlier != 0) {
    ++findings.mistyped;
    TextLine what("set again, replacing the value of line ");
    AppendNumber(what, earlier);
    Report(out, name, number, what.view(), line);
  }
  earlier = number;
}

// The lines after the Ctrl-Z that ended the file and that hold more than
// blanks and control characters: what the patchers never read. The file
// stands at the Ctrl-Z; read to its physical end.
int CountLinesNotRead(platform::files::InputFile& file, unsigned& lines) {
  namespace files = platform::files;
  lines = 0;
  bool at_control_z = true;
  bool holds_text = false;
  std::uint8_t buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (int error = files::ReadBytes(file, buffer, sizeof buffer, got); error != 0) return error;
    for (std::size_t i = at_control_z ? 1 : 0; i < got; ++i) {
      std::uint8_t byte = buffer[i];
      if (byte == '\r' || byte == '\n') {
        if (holds_text) ++lines;
        holds_text = false;
      } else if (byte > ' ' && byte != 127) {
        holds_text = true;
      }
    }
    at_control_z = false;
    if (got < sizeof buffer) break;
  }
  if (holds_text) ++lines;
  return 0;
}

}  // namespace

CheckFindings CheckPatchFile(platform::files::InputFile& file,
                             const profiles::FirmwareProfile& profile, std::string_view name,
                             Output& out) {
  namespace files = platform::files;
  CheckFindings findings;
  SetAt set_at;
  Line line;
  for (unsigned number = 1;; ++number) {
    if ((findings.io_error = files::ReadLine(file, line)) != 0) return findings;
    ExamineForCheck(line, number, profile, name, out, set_at, findings);
    // A Ctrl-Z that the line read ended it; one that the end-of-file test
    // meets begins the next line.
    bool control_z_in_line = file.text_end;
    bool at_end = false;
    if ((findings.io_error = files::AtEndOfFile(file, at_end)) != 0) return findings;
    if (!at_end) continue;
    if (file.text_end) {
      unsigned not_read = 0;
      if ((findings.io_error = CountLinesNotRead(file, not_read)) != 0) return findings;
      if (not_read > 0) {
        ++findings.mistyped;
        TextLine what("Ctrl-Z: the file ends here; ");
        AppendNumber(what, not_read);
        what.Append(not_read == 1 ? " line after it is not read" : " lines after it are not read");
        WriteFinding(out, name, control_z_in_line ? number : number + 1, what.view());
        out.Line("");
      }
    }
    break;
  }
  findings.line_feeds_alone = file.line_feed_passed && !file.carriage_return_passed;
  findings.io_error = files::Close(file);
  return findings;
}

}  // namespace dump
