#include "command/findings.h"

#include <cstdint>
#include <optional>

#include "platform/text/ascii.h"

namespace findings {
namespace {

using patchfile::Keyword;
using patchfile::Line;
using patchfile::ValueForm;

using platform::TrimmedRight;

constexpr char kSeparator = '=';
constexpr std::size_t kSeparatorColumn = 5;

// The columns from 6 up to the first blank from there on (or the line's end):
// what a sysop wrote as the value of a call sign.
std::string_view WordFromValueColumn(const Line& line) {
  std::string_view rest = line.Columns(patchfile::kValueColumn, line.size());
  return rest.substr(0, rest.find(' '));
}

// A route's call sign as the reader stores it: its letters upper-cased.
image::CallText UpperCased(std::string_view columns) {
  image::CallText call(columns);
  for (std::size_t i = 0; i < call.size(); ++i) call[i] = platform::UpperCase(call[i]);
  return call;
}

bool IsCallCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void AppendQuoted(FindingText& text, std::string_view bytes) {
  text.Append('"');
  text.AppendVisible(bytes);
  text.Append('"');
}

// "MYID" or "PA18 Frack": the setting a line sets.
FindingText SettingName(const patchfile::LineEffect& effect) {
  if (effect.keyword != nullptr) return FindingText(effect.keyword->word);
  FindingText name(patchfile::ParamKeyword(effect.parameter).view());
  name.Append(' ');
  name.Append(image::Layout(effect.parameter).name);
  return name;
}

// A line and the same line as a person may see it (no password character):
// what a finding quotes of a line is taken from the second, which is made
// when a finding first quotes it (most lines have none).
class MaskedLine {
 public:
  explicit MaskedLine(const Line& of) : line(of) {}
  // The same columns of the masked line.
  std::string_view Of(std::string_view part) const {
    if (part.empty()) return {};
    if (!masked_) {
      masked_ = line;
      patchfile::MaskPassword(*masked_);
    }
    auto at = static_cast<std::size_t>(part.data() - line.view().data());
    return masked_->view().substr(at, part.size());
  }

  const Line& line;

 private:
  mutable std::optional<Line> masked_;
};

// A value of more characters than its setting holds: the reader keeps the
// first ones. A call sign is shown whole; a text by its length alone.
// written and kept are columns of the line.
void FindCut(LineFindings& found, std::string_view name, bool call_sign, const MaskedLine& shown,
             std::string_view written, std::size_t capacity, std::string_view kept) {
  if (written.size() <= capacity) return;
  FindingText text(name);
  if (call_sign) {
    text.Append(": the call sign ");
    AppendQuoted(text, shown.Of(written));
    text.Append(" is ");
  } else {
    text.Append(": the text is ");
  }
  text.AppendDecimal(static_cast<unsigned>(written.size()));
  text.Append(" characters; ");
  text.Append(name);
  text.Append(" holds ");
  text.AppendDecimal(static_cast<unsigned>(capacity));
  text.Append(", and ");
  AppendQuoted(text, shown.Of(kept));
  text.Append(" is kept");
  found.Add(false, text.view());
}

// A call sign of other characters than A-Z and 0-9, which the node sends as
// it stands; shown (made only then) is the same call sign as a person may
// see it.
template <typename ShownCall>
void FindCallCharacters(LineFindings& found, std::string_view name, std::string_view call,
                        const ShownCall& shown_call) {
  for (std::size_t i = 0; i < call.size(); ++i) {
    if (IsCallCharacter(call[i])) continue;
    std::string_view shown = shown_call();
    FindingText text(name);
    text.Append(": the call sign ");
    AppendQuoted(text, shown);
    text.Append(" holds ");
    AppendQuoted(text, shown.substr(i, 1));
    text.Append(", not A-Z or 0-9; the node sends it as it stands");
    found.Add(false, text.view());
    return;
  }
}

// A byte outside printable ASCII in a text (columns of the line), which goes
// on the air as it stands; shown null for the password, which is never shown.
void FindUnprintable(LineFindings& found, std::string_view name, std::string_view value,
                     const MaskedLine* shown) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (platform::IsPrintable(value[i])) continue;
    FindingText text(name);
    text.Append(": column ");
    text.AppendDecimal(static_cast<unsigned>(patchfile::kValueColumn + i));
    text.Append(" holds the byte ");
    text.AppendDecimal(static_cast<unsigned char>(value[i]));
    if (shown != nullptr) {
      text.Append(" (");
      text.AppendVisible(shown->Of(value.substr(i, 1)));
      text.Append(')');
    }
    text.Append(
        ", not printable ASCII; the node sends it as it stands (a UTF-8 letter is two "
        "bytes)");
    found.Add(false, text.view());
    return;
  }
}

void FindInValue(LineFindings& found, const MaskedLine& shown, const Keyword& keyword) {
  const Line& line = shown.line;
  std::string_view name = keyword.word;
  switch (keyword.form) {
    case ValueForm::kCall: {
      std::string_view word = WordFromValueColumn(line);
      std::string_view kept = line.Columns(patchfile::kValueColumn, patchfile::kCallEndColumn);
      if (word.size() > image::kCallCapacity) {
        FindCut(found, name, true, shown, word, image::kCallCapacity, kept);
        return;
      }
      std::string_view call = TrimmedRight(kept);
      FindCallCharacters(found, name, call, [&] { return shown.Of(call); });
      return;
    }
    case ValueForm::kSsid:
      return;
    case ValueForm::kPassword: {
      std::string_view value = line.Columns(patchfile::kValueColumn, patchfile::kLongTextEndColumn);
      if (line.size() > patchfile::kLongTextEndColumn &&
          line[patchfile::kLongTextEndColumn] != ' ') {
        found.Add(false, "PWRD: more than 80 characters without a blank; the first 80 are kept");
      }
      FindUnprintable(found, name, value, nullptr);
      return;
    }
    case ValueForm::kConnectText:
    case ValueForm::kQuitText:
    case ValueForm::kCommandText: {
      std::size_t capacity = keyword.last_column - patchfile::kValueColumn + 1;
      std::string_view written = TrimmedRight(line.Columns(patchfile::kValueColumn, line.size()));
      std::string_view kept = line.Columns(patchfile::kValueColumn, keyword.last_column);
      FindCut(found, name, false, shown, written, capacity, kept);
      FindUnprintable(found, name, kept, &shown);
      return;
    }
    case ValueForm::kRouteCall: {
      std::size_t end = patchfile::ValueEnd(line);
      std::size_t dash = line.view().find('-');
      std::size_t call_end = dash != std::string_view::npos && dash < end ? dash : end;
      std::string_view written = line.Columns(patchfile::kValueColumn, call_end);
      if (written.size() > image::kCallCapacity) {
        FindCut(found, name, true, shown, written, image::kCallCapacity,
                written.substr(0, image::kCallCapacity));
        return;
      }
      // The call sign as the reader takes it: up to the "-" even beyond the
      // value's end, upper-cased.
      std::size_t d = patchfile::RouteDashColumn(line);
      std::string_view columns = line.Columns(patchfile::kValueColumn, d - 1);
      image::CallText call = UpperCased(columns);
      std::string_view stored = TrimmedRight(call.view());
      // The stored call sign as a person may see it.
      image::CallText shown_call;
      auto shown_stored = [&] {
        shown_call = UpperCased(shown.Of(columns));
        return shown_call.view().substr(0, stored.size());
      };
      if (end < patchfile::kValueColumn) {
        FindingText text(name);
        text.Append(": a blank in column 5 ends the value before it begins, so ");
        AppendQuoted(text, shown_stored());
        text.Append(" and SSID 0 are stored");
        found.Add(false, text.view());
        return;
      }
      FindCallCharacters(found, name, stored, shown_stored);
      return;
    }
  }
}

// The keyword of a release with ZIEL and DIGI that the line begins with, read
// for one without.
bool OnlyInOtherReleases(const Line& line, const profiles::FirmwareProfile& profile) {
  for (const Keyword& keyword : patchfile::kKeywords) {
    if (keyword.routes_only && !profile.has_ziel_digi &&
        line.view().substr(0, keyword.word.size()) == keyword.word) {
      return true;
    }
  }
  return false;
}

// A keyword, or "PA" and a digit: a comment that begins with a word such as
// "parameters" is none.
bool BeginsLikeASetting(std::string_view text, const profiles::FirmwareProfile& profile) {
  Line line(text);
  return patchfile::MatchKeyword(line, profile) != nullptr ||
         (patchfile::IsParameterLine(line) && line.size() > 2 && line[2] >= '0' && line[2] <= '9');
}

// parmdump shows every byte outside printable ASCII as "?", as it always has.
FindingText WithShownLine(std::string_view what, const Line& line, bool visible = true) {
  FindingText text(what);
  text.Append(": ");
  if (visible) {
    text.Append(ShownLine(line).view());
  } else {
    Line masked = line;
    patchfile::MaskPassword(masked);
    text.AppendShown(masked.view());
  }
  return text;
}

// The lines after the Ctrl-Z that ended the file and that hold more than
// blanks and control characters: what the patchers never read. The file
// stands at the Ctrl-Z; read to its physical end.
int CountLinesNotRead(platform::files::InputFile& file, unsigned& lines) {
  lines = 0;
  bool at_control_z = true;
  bool holds_text = false;
  std::uint8_t buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (int error = platform::files::ReadBytes(file, buffer, sizeof buffer, got); error != 0) {
      return error;
    }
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

// parmdump --check's findings of a line, in the words it has always used.
LineFindings ParmdumpFindingsOfLine(const Line& line, const profiles::FirmwareProfile& profile) {
  LineFindings found;
  if (patchfile::IsSkipped(line)) {
    if (std::string_view why = SkippedSetting(line, profile); !why.empty()) {
      found.Add(false, WithShownLine(why, line, false).view());
    }
    return found;
  }
  image::Settings scratch;
  patchfile::LineEffect effect = patchfile::ExamineLine(line, scratch, profile);
  if (effect.fault) {
    const image::ErrorCodeEntry& error = image::Describe(*effect.fault);
    FindingText what("refused (exit ");
    what.AppendDecimal(static_cast<unsigned>(error.exit_code));
    what.Append("): ");
    what.Append(error.message);
    found.Add(true, WithShownLine(what.view(), line, false).view());
  } else if (effect.keyword == nullptr && effect.parameter == 0) {
    found.Add(false, WithShownLine(IgnoredLine(line, profile).view(), line, false).view());
  }
  return found;
}

}  // namespace

FindingText ShownLine(const Line& line) {
  Line masked = line;
  patchfile::MaskPassword(masked);
  FindingText shown;
  shown.AppendVisible(masked.view());
  return shown;
}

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

FindingText IgnoredLine(const Line& line, const profiles::FirmwareProfile& profile) {
  FindingText what("ignored: ");
  if (OnlyInOtherReleases(line, profile)) {
    what.Append(line.view().substr(0, 4));
    what.Append(" is no setting of release ");
  } else {
    what.Append("it begins with no keyword of release ");
  }
  what.Append(profile.release);
  return what;
}

LineFindings FindingsOfLine(const Line& line, std::size_t length_in_file,
                            const profiles::FirmwareProfile& profile) {
  image::Settings scratch;  // what the line sets is not kept
  return FindingsOfLine(line, length_in_file,
                        patchfile::IsSkipped(line) ? patchfile::LineEffect{}
                                                   : patchfile::ExamineLine(line, scratch, profile),
                        profile);
}

LineFindings FindingsOfLine(const Line& line, std::size_t length_in_file,
                            const patchfile::LineEffect& effect,
                            const profiles::FirmwareProfile& profile) {
  LineFindings found;
  if (patchfile::IsSkipped(line)) {
    if (std::string_view why = SkippedSetting(line, profile); !why.empty()) {
      found.Add(false, WithShownLine(why, line).view());
    }
    return found;
  }
  // Of a comment nothing is lost.
  if (length_in_file > line.kCapacity) {
    FindingText text("a line of ");
    text.AppendDecimal(static_cast<unsigned>(length_in_file));
    text.Append(" characters; only the first 100 are read");
    found.Add(false, text.view());
  }
  if (effect.fault) {
    found.Add(true, patchfile::FaultReason(line, *effect.fault, profile).view());
    return found;
  }
  if (effect.keyword == nullptr && effect.parameter == 0) {
    found.Add(false, WithShownLine(IgnoredLine(line, profile).view(), line).view());
    return found;
  }
  MaskedLine shown(line);
  if (line.size() >= kSeparatorColumn && line[kSeparatorColumn - 1] != kSeparator &&
      line[kSeparatorColumn - 1] != ' ') {
    FindingText text = SettingName(effect);
    text.Append(": column 5 holds ");
    AppendQuoted(text, line.Columns(kSeparatorColumn, kSeparatorColumn));
    text.Append(" where \"=\" belongs; the value is read from column 6 on");
    if (effect.keyword == nullptr || effect.keyword->form != ValueForm::kPassword) {
      text.Append(": ");
      std::size_t last =
          effect.keyword == nullptr || effect.keyword->last_column == patchfile::kToValueEnd
              ? patchfile::ValueEnd(line)
              : effect.keyword->last_column;
      AppendQuoted(text, shown.Of(line.Columns(patchfile::kValueColumn, last)));
    }
    found.Add(false, text.view());
    return found;
  }
  if (effect.keyword != nullptr) FindInValue(found, shown, *effect.keyword);
  return found;
}

FindingText ImageGivenAsPatchFile(const profiles::FirmwareProfile& release_of_image) {
  FindingText text("is a firmware image of release ");
  text.Append(release_of_image.release);
  text.Append(", not a patch control file");
  return text;
}

FileFindings FindInPatchFile(platform::files::InputFile& file, image::Settings& settings,
                             const profiles::FirmwareProfile& profile, FindingSink& sink,
                             bool parmdump_words) {
  FileFindings result;
  unsigned setting_lines = 0;
  bool nul_reported = false;
  auto report = [&](unsigned number, bool refused, std::string_view text) {
    ++(refused ? result.refused : result.others);
    sink.Found(number, Finding{refused, FindingText(text)});
  };
  patchfile::WalkOutcome walked =
      patchfile::WalkPatchFile(file, settings, profile, [&](const patchfile::WalkedLine& walked) {
        const Line& line = walked.line;
        if (!parmdump_words && file.seen.nul && !nul_reported) {
          nul_reported = true;
          report(walked.number, false,
                 WithShownLine("holds a NUL byte, which a text never does", line).view());
        }
        // Most lines of a long file are comments: the findings of one are
        // only its look of a setting, told without building a list.
        bool plain_comment = patchfile::IsSkipped(line) && SkippedSetting(line, profile).empty();
        if (!plain_comment) {
          LineFindings of_line =
              parmdump_words ? ParmdumpFindingsOfLine(line, profile)
                             : FindingsOfLine(line, file.seen.line_length, walked.effect, profile);
          for (std::size_t i = 0; i < of_line.count; ++i) {
            report(walked.number, of_line.items[i].refused, of_line.items[i].text.view());
          }
        }
        const patchfile::LineEffect& effect = walked.effect;
        if (!walked.skipped && (effect.keyword != nullptr || effect.parameter != 0)) {
          unsigned& earlier = result.last_set.Of(effect);
          if (earlier != 0 && !effect.fault) {
            FindingText what("set again, replacing the value of line ");
            what.AppendDecimal(earlier);
            report(walked.number, false, WithShownLine(what.view(), line).view());
          }
          if (!effect.fault) earlier = walked.number;
        }
        // A refused line counts too: it is a setting, and refused already.
        if (!walked.skipped &&
            (effect.fault || effect.keyword != nullptr || effect.parameter != 0)) {
          ++setting_lines;
        }
        // A Ctrl-Z that the line read ended it; one that the end-of-file
        // test meets begins the next line. The lines after it are never read
        // by the patchers.
        bool control_z_in_line = file.text_end;
        bool at_end = false;
        if ((result.io_error = platform::files::AtEndOfFile(file, at_end)) != 0) {
          return patchfile::AfterLine::kStop;
        }
        if (at_end && file.text_end) {
          unsigned not_read = 0;
          if ((result.io_error = CountLinesNotRead(file, not_read)) != 0) {
            return patchfile::AfterLine::kStop;
          }
          if (not_read > 0) {
            FindingText what("Ctrl-Z: the file ends here; ");
            what.AppendDecimal(not_read);
            what.Append(not_read == 1 ? " line after it is not read"
                                      : " lines after it are not read");
            report(control_z_in_line ? walked.number : walked.number + 1, false, what.view());
          }
        }
        return patchfile::AfterLine::kGoOn;
      });
  if (walked.io_failure) result.io_error = walked.io_failure->error;
  if (result.io_error != 0 || parmdump_words) return result;
  if (file.seen.bytes == 0) {
    report(0, false, "is empty");
  } else if (setting_lines == 0) {
    report(0, false, "no line sets anything");
  }
  return result;
}

}  // namespace findings
