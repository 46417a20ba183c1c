#include "command/check.h"

#include <array>
#include <cstdio>
#include <optional>

#include "command/dump.h"
#include "patchfile/reader.h"
#include "platform/text/ascii.h"
#include "profiles/releases.h"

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
  shown.AppendShown(masked.view());
  return shown;
}

// "NAME:LINE: what", without the line end.
void WriteFinding(Output& out, std::string_view name, unsigned number, std::string_view what) {
  TextLine text;
  text.Append(name);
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

void ExamineForCheck(const patchfile::WalkedLine& walked, const profiles::FirmwareProfile& profile,
                     std::string_view name, Output& out, SetAt& set_at, CheckFindings& findings) {
  const Line& line = walked.line;
  unsigned number = walked.number;
  if (walked.skipped) {
    std::string_view why = SkippedSetting(line, profile);
    if (!why.empty()) {
      ++findings.mistyped;
      Report(out, name, number, why, line);
    }
    return;
  }
  const patchfile::LineEffect& effect = walked.effect;
  if (effect.fault) {
    ++findings.refused;
    const image::ErrorCodeEntry& error = image::Describe(*effect.fault);
    TextLine what("refused (exit ");
    what.AppendDecimal(static_cast<unsigned>(error.exit_code));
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
    what.AppendDecimal(earlier);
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

CheckFindings CheckPatchFile(platform::files::InputFile& file, const CheckRequest& request,
                             Output& out) {
  const profiles::FirmwareProfile& profile = request.profile;
  CheckFindings findings;
  SetAt set_at;
  unsigned setting_lines = 0;
  bool nul_reported = false;
  image::Settings scratch;  // what the lines set is not kept
  patchfile::WalkOutcome walked =
      patchfile::WalkPatchFile(file, scratch, profile, [&](const patchfile::WalkedLine& line) {
        if (request.file_findings && file.seen.nul && !nul_reported) {
          nul_reported = true;
          ++findings.mistyped;
          Report(out, request.name, line.number, "holds a NUL byte, which a text never does",
                 line.line);
        }
        ExamineForCheck(line, profile, request.name, out, set_at, findings);
        // A Ctrl-Z that the line read ended it; one that the end-of-file
        // test meets begins the next line. The lines after it are never read
        // by the patchers.
        bool control_z_in_line = file.text_end;
        bool at_end = false;
        if ((findings.io_error = platform::files::AtEndOfFile(file, at_end)) != 0) {
          return patchfile::AfterLine::kStop;
        }
        if (at_end && file.text_end) {
          unsigned not_read = 0;
          if ((findings.io_error = CountLinesNotRead(file, not_read)) != 0) {
            return patchfile::AfterLine::kStop;
          }
          if (not_read > 0) {
            ++findings.mistyped;
            TextLine what("Ctrl-Z: the file ends here; ");
            what.AppendDecimal(not_read);
            what.Append(not_read == 1 ? " line after it is not read"
                                      : " lines after it are not read");
            WriteFinding(out, request.name, control_z_in_line ? line.number : line.number + 1,
                         what.view());
            out.Line("");
          }
        }
        // A refused line counts too: it is a setting, and refused already.
        if (!line.skipped &&
            (line.effect.fault || line.effect.keyword != nullptr || line.effect.parameter != 0)) {
          ++setting_lines;
        }
        return patchfile::AfterLine::kGoOn;
      });
  if (walked.io_failure) findings.io_error = walked.io_failure->error;
  if (findings.io_error != 0) return findings;
  auto whole_file = [&](std::string_view what) {
    TextLine text;
    text.Append(request.name);
    text.Append(": ");
    text.Append(what);
    out.Line(text.view());
  };
  if (!request.file_findings) {
    // parmdump's check as it has always been
  } else if (file.seen.bytes == 0) {
    ++findings.mistyped;
    whole_file("is empty");
  } else if (setting_lines == 0) {
    ++findings.mistyped;
    whole_file("no line sets anything");
  }
  // For parmdump's users, who came from DOS, lines that end in line feeds
  // alone are worth a note; for a Linux user they are the rule.
  if (!request.file_findings && file.line_feed_passed && !file.carriage_return_passed) {
    whole_file("its lines end in line feeds alone; the patchers read them as line ends");
  }
  if (request.for_patchers) {
    for (std::size_t i = 0; i < patchfile::kKeywords.size(); ++i) {
      const patchfile::Keyword& keyword = patchfile::kKeywords[i];
      if (set_at.keywords[i] != 0 || (keyword.routes_only && !profile.has_ziel_digi)) continue;
      std::string_view written = keyword.setting == patchfile::Setting::kSsid   ? "SSID 0"
                                 : keyword.setting == patchfile::Setting::kZiel ? "ZIEL4-0"
                                 : keyword.setting == patchfile::Setting::kDigi ? "DIGI1-0"
                                                                                : "";
      if (written.empty()) continue;
      ++findings.mistyped;
      TextLine what("no line sets ");
      what.Append(keyword.word);
      what.Append("; ");
      what.Append(profile.program_name);
      what.Append(" writes ");
      what.Append(written);
      what.Append(" there");
      whole_file(what.view());
    }
  }
  return findings;
}

const profiles::FirmwareProfile* ReleaseOfDump(std::string_view first_line) {
  constexpr std::string_view kBefore = ": settings of firmware release ";
  constexpr std::string_view kAfter = ", to be applied with ";
  if (!first_line.starts_with("; ")) return nullptr;
  std::size_t at = first_line.rfind(kBefore);
  if (at == std::string_view::npos) return nullptr;
  std::string_view rest = first_line.substr(at + kBefore.size());
  for (const profiles::FirmwareProfile* profile : profiles::kReleases) {
    if (rest.starts_with(profile->release) &&
        rest.substr(profile->release.size()).starts_with(kAfter)) {
      return profile;
    }
  }
  return nullptr;
}

}  // namespace dump
