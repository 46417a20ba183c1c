#include "command/check.h"

#include <array>
#include <cstdio>
#include <optional>

#include "command/dump.h"
#include "patchfile/reader.h"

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

void Report(Output& out, std::string_view name, unsigned number, std::string_view what,
            const Line& line) {
  TextLine text;
  AppendShown(text, name);
  char at[16];
  std::snprintf(at, sizeof at, ":%u: ", number);
  text.Append(at);
  text.Append(what);
  out.Write(text.view());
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
  if (text[0] >= 'a' && text[0] <= 'z') {
    Line upper(text.substr(0, 4));
    for (std::size_t i = 0; i < upper.size(); ++i) {
      if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = static_cast<char>(upper[i] - 32);
    }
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

}  // namespace

CheckFindings CheckPatchFile(platform::files::InputFile& file,
                             const profiles::FirmwareProfile& profile, std::string_view name,
                             Output& out) {
  CheckFindings findings;
  SetAt set_at;
  image::Settings scratch;  // what the lines set is not kept
  patchfile::WalkOutcome walked =
      patchfile::WalkPatchFile(file, scratch, profile, [&](const patchfile::WalkedLine& line) {
        ExamineForCheck(line, profile, name, out, set_at, findings);
        return patchfile::AfterLine::kGoOn;
      });
  if (walked.io_failure) findings.io_error = walked.io_failure->error;
  return findings;
}

int EndsLinesInLineFeedsAlone(platform::files::InputFile& file, bool& line_feeds_alone) {
  namespace files = platform::files;
  bool line_feed = false;
  bool carriage_return = false;
  std::uint8_t buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (int error = files::ReadBytes(file, buffer, sizeof buffer, got); error != 0) return error;
    std::size_t end = 0;
    while (end < got && buffer[end] != files::kControlZ) ++end;
    for (std::size_t i = 0; i < end; ++i) {
      carriage_return = carriage_return || buffer[i] == '\r';
      line_feed = line_feed || buffer[i] == '\n';
    }
    if (end < got || got < sizeof buffer) break;
  }
  line_feeds_alone = line_feed && !carriage_return;
  return files::Close(file);
}

}  // namespace dump
