#include "command/dump.h"

#include <optional>

#include "command/findings.h"
#include "patchfile/reader.h"
#include "platform/text/ascii.h"
#include "profiles/releases.h"

namespace dump {
namespace {

using patchfile::Keyword;
using patchfile::ValueForm;
using platform::TrimmedRight;

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kControlZ = 26;
constexpr char kBackslash = '\\';

// The words of a dump's first line around its release, which ReleaseOfDump
// reads back.
constexpr std::string_view kBeforeRelease = ": settings of firmware release ";
constexpr std::string_view kAfterRelease = ", to be applied with ";

// A byte that a line can hold: a line feed and a carriage return end the
// line, a Ctrl-Z ends the file.
bool Carriable(char byte) {
  return byte != kLineFeed && byte != kCarriageReturn && byte != kControlZ;
}
bool AllCarriable(std::string_view bytes) {
  for (char byte : bytes) {
    if (!Carriable(byte)) return false;
  }
  return true;
}

// An empty view counts as all blanks, which Text needs when the end mark reaches the last byte of
// the field.
bool AllBlanks(std::string_view bytes) {
  return bytes.find_first_not_of(' ') == std::string_view::npos;
}

// What a setting's line is, or why there is none.
struct Expressed {
  bool expressible = false;
  TextLine value;   // what follows "KEYW=" on the line
  TextLine reason;  // why no line can set it
};

Expressed Value(std::string_view value) {
  Expressed expressed;
  expressed.expressible = true;
  expressed.value.Assign(value);
  return expressed;
}
// Leaves expressible at its default of false, so the value stays empty and only the reason may be
// used.
Expressed Refused(std::string_view reason) {
  Expressed expressed;
  expressed.reason.Assign(reason);
  return expressed;
}

constexpr std::string_view kNotCarriable =
    "a line feed, carriage return or Ctrl-Z, which no line can hold";

// MYID, ALIA: the columns as they stand, blank-filled.
Expressed Call(std::string_view bytes) {
  if (!AllCarriable(bytes)) return Refused(kNotCarriable);
  return Value(TrimmedRight(bytes));
}

Expressed Password(std::string_view bytes) {
  // Nothing is trimmed here: a blank anywhere, even at the end, refuses the password, so an
  // accepted value has the full width of the field.
  if (!AllCarriable(bytes) || bytes.find(' ') != std::string_view::npos) {
    return Refused("a blank, line feed, carriage return or Ctrl-Z, which a PWRD line cannot hold");
  }
  return Value(bytes);
}

// CTXT and QTXT: the text, then the end that the line appends (a blank and a
// zero byte, or a zero byte), then blanks up to the field's width.
Expressed Text(std::string_view bytes, std::string_view end, std::string_view form) {
  // Tries each text length n from 0 up and takes the first where the end mark is followed by
  // blanks alone. A quit text of "73", a zero byte and blanks fails at 0 and 1 and matches at n =
  // 2, giving "73". The first condition keeps the mark inside the field; a text of more than 20
  // characters finds no match and is refused.
  for (std::size_t n = 0; n + end.size() <= bytes.size() && n <= 20; ++n) {
    if (bytes.substr(n, end.size()) != end || !AllBlanks(bytes.substr(n + end.size()))) continue;
    if (!AllCarriable(bytes.substr(0, n))) return Refused(kNotCarriable);
    return Value(bytes.substr(0, n));
  }
  TextLine reason("not the form a line writes (");
  reason.Append(form);
  reason.Append(")");
  return Refused(reason.view());
}

// CMDT: 80 characters blank-filled, a zero byte; a backslash of the line is a
// carriage return in the image, so the image cannot hold a backslash.
Expressed CommandText(std::string_view bytes) {
  // back() needs a field of at least one byte.
  if (bytes.back() != '\0') {
    return Refused("not the form a line writes (the text, blanks, a zero byte at its end)");
  }
  std::string_view text = bytes.substr(0, bytes.size() - 1);
  // This must come before the replacement below, after which a real backslash could not be told
  // from a converted carriage return.
  if (text.find(kBackslash) != std::string_view::npos) {
    return Refused("a backslash, which a CMDT line writes as a carriage return");
  }
  // Carriage return is absent from this test on purpose of the form: the loop below writes it as a
  // backslash.
  if (text.find(kLineFeed) != std::string_view::npos ||
      text.find(kControlZ) != std::string_view::npos) {
    return Refused("a line feed or Ctrl-Z, which no line can hold");
  }
  Expressed expressed = Value(TrimmedRight(text));
  for (std::size_t i = 0; i < expressed.value.size(); ++i) {
    if (expressed.value[i] == kCarriageReturn) expressed.value[i] = kBackslash;
  }
  return expressed;
}

// ZIEL and DIGI: the call sign in columns 6 on, up to the "-" before the SSID.
// The line upper-cases the call sign and cuts it at a "-"; a blank inside it
// ends the value, so that no SSID can follow.
Expressed RouteCall(std::string_view bytes) {
  // Trimming first matters: a blank found in the call sign further down is then never mere fill.
  std::string_view call = TrimmedRight(bytes.substr(0, image::kCallCapacity));
  auto ssid_character = static_cast<std::uint8_t>(bytes[image::kCallCapacity]);
  if (!image::IsSsidCharacter(ssid_character)) return Refused("no SSID character of 0 to 15");
  for (char c : call) {
    if (platform::IsLowerCase(c)) return Refused("a lower-case letter, which the line upper-cases");
  }
  if (call.find('-') != std::string_view::npos) {
    return Refused("a \"-\", which ends the call sign on a line");
  }
  if (!AllCarriable(call)) return Refused(kNotCarriable);
  unsigned ssid = image::SsidOf(ssid_character);
  bool blank_inside = call.find(' ') != std::string_view::npos;
  // A blank ends the value unless a "-" follows, and that "-" leaves no room for a number. So AB C
  // with SSID 0 becomes "AB C-", while AB C with SSID 3 is refused. Without a blank, ABC gives
  // "ABC" for SSID 0 and "ABC-3" for SSID 3.
  if (blank_inside && ssid != 0) {
    return Refused("a blank inside the call sign and an SSID, which no line can give together");
  }
  Expressed expressed = Value(call);
  if (blank_inside) {
    expressed.value.Append('-');  // the "-" marks the end of the call sign
  } else if (ssid != 0) {
    expressed.value.Append('-');
    expressed.value.AppendDecimal(ssid);
  }
  return expressed;
}

// Expects the whole field, as wide as WidthOf gives for the form, since the helpers index into it
// without a length test.
Expressed Express(const Keyword& keyword, std::string_view bytes) {
  switch (keyword.form) {
    case ValueForm::kCall:
      return Call(bytes);
    case ValueForm::kSsid: {
      auto byte = static_cast<std::uint8_t>(bytes[0]);
      if (!image::IsSsidCharacter(byte)) return Refused("no SSID character of 0 to 15");
      TextLine value;
      value.AppendDecimal(image::SsidOf(byte));
      return Value(value.view());
    }
    case ValueForm::kPassword:
      return Password(bytes);
    case ValueForm::kConnectText:
      // The length is given explicitly because a string_view built from the literal alone would
      // stop at the zero byte and lose it from the end mark.
      return Text(bytes, std::string_view(" \0", 2), "the text, a blank, a zero byte, blanks");
    case ValueForm::kQuitText:
      return Text(bytes, std::string_view("\0", 1), "the text, a zero byte, blanks");
    case ValueForm::kCommandText:
      return CommandText(bytes);
    case ValueForm::kRouteCall:
      return RouteCall(bytes);
  }
  // Reached only if form holds a value outside the cases above.
  return Refused("unknown");
}

// What the patchers do with a setting that no line sets.
std::string_view WithoutALine(const Keyword& keyword) {
  // The text depends on the form because a left-out line does not always preserve the image: SSID
  // and route fields get a default, the others keep their bytes.
  switch (keyword.form) {
    case ValueForm::kSsid:
      return "the patchers write SSID 0 there when no line sets it";
    case ValueForm::kRouteCall:
      return keyword.setting == patchfile::Setting::kZiel
                 ? "the patchers write ZIEL4-0 there when no line sets it"
                 : "the patchers write DIGI1-0 there when no line sets it";
    default:
      return "the patchers keep the image's bytes there";
  }
}

void AddParameter(DumpText& dump, const image::FirmwareImage& image, int n) {
  const image::ParamLayout& layout = image::Layout(n);
  unsigned value = image::ParamValueIn(image, n);
  TextLine line;
  // Both limits are inclusive. With limits 1..10, a value of 10 gives a setting line and 11 gives
  // a comment, marked by the leading "; ".
  bool within = value >= layout.min && value <= layout.max;
  if (!within) line.Append("; ");
  line.Append(patchfile::ParamKeyword(n).view());
  if (within) {
    line.Append('=');
    line.AppendDecimal(value);
    line.Append(' ');
  } else {
    line.Append(" left out: the image holds ");
    line.AppendDecimal(value);
    line.Append(", outside the limits of ");
  }
  line.Append(layout.name);
  line.Append(' ');
  line.AppendDecimal(layout.min);
  line.Append("..");
  line.AppendDecimal(layout.max);
  if (!within) line.Append("; the patchers keep the image's value");
  dump.Add(line);
}

// The findings that the line would have, each as a comment before it.
void MarkFindings(DumpText& dump, const TextLine& line, const profiles::FirmwareProfile& profile) {
  patchfile::Line examined(line.view());
  findings::LineFindings found = findings::FindingsOfLine(examined, line.size(), profile);
  for (std::size_t i = 0; i < found.count; ++i) {
    TextLine comment("; ");
    comment.Append(found.items[i].text.view());
    dump.Add(comment);
  }
}

}  // namespace

std::string_view FieldBytes(const image::FirmwareImage& image, std::size_t offset,
                            std::size_t width) {
  // This is a view, not a copy: the image must outlive it, and offset plus width must lie within
  // the image.
  return {reinterpret_cast<const char*>(image.data()) + offset, width};
}

DumpText DumpSettings(const image::FirmwareImage& image, const profiles::FirmwareProfile& profile,
                      std::string_view file_name, bool with_password,
                      std::string_view password_command, bool mark_findings) {
  DumpText dump;
  TextLine first("; ");
  first.AppendShown(file_name);
  first.Append(kBeforeRelease);
  first.Append(profile.release);
  first.Append(kAfterRelease);
  first.Append(profile.program_name);
  dump.Add(first);
  for (const Keyword& keyword : patchfile::kKeywords) {
    if (keyword.routes_only && !profile.has_ziel_digi) continue;
    std::string_view bytes =
        FieldBytes(image, patchfile::OffsetOf(keyword.setting, profile.placement),
                   patchfile::WidthOf(keyword.form));
    TextLine line;
    if (keyword.form == ValueForm::kPassword && !with_password) {
      line.Assign("; PWRD left out: the image holds the node's password in the clear; ");
      line.Append(password_command);
      line.Append(" writes the PWRD line");
      dump.Add(line);
      continue;
    }
    Expressed expressed = Express(keyword, bytes);
    if (expressed.expressible) {
      line.Assign(keyword.word);
      line.Append('=');
      line.Append(expressed.value.view());
      if (mark_findings) MarkFindings(dump, line, profile);
      dump.Add(line);
      continue;
    }
    line.Assign("; ");
    line.Append(keyword.word);
    line.Append(" left out: the image holds ");
    if (keyword.form == ValueForm::kPassword) {
      line.Append("a password with ");  // never the password itself
    } else if (keyword.form == ValueForm::kSsid) {
      line.Append("the byte ");
      line.AppendDecimal(static_cast<unsigned char>(bytes[0]));
      line.Append(", ");
    } else {
      line.Append('"');
      line.AppendShown(bytes);
      line.Append("\", ");
    }
    line.Append(expressed.reason.view());
    line.Append("; ");
    line.Append(WithoutALine(keyword));
    dump.Add(line);
  }
  for (int n = 1; n <= image::kParamCount; ++n) AddParameter(dump, image, n);
  return dump;
}

image::Settings SettingsAfterOwnDump(const image::FirmwareImage& image,
                                     const profiles::FirmwareProfile& profile) {
  image::Settings settings = image::StartSettings(image, profile);
  DumpText dump = DumpSettings(image, profile, "", true, "");
  for (std::size_t i = 0; i < dump.count; ++i) {
    patchfile::Line line(dump.lines[i].view());
    if (!patchfile::IsSkipped(line)) (void)patchfile::ExamineLine(line, settings, profile);
  }
  return settings;
}

const profiles::FirmwareProfile* ReleaseOfDump(std::string_view first_line) {
  if (!first_line.starts_with("; ")) return nullptr;
  std::size_t at = first_line.rfind(kBeforeRelease);
  if (at == std::string_view::npos) return nullptr;
  std::string_view rest = first_line.substr(at + kBeforeRelease.size());
  for (const profiles::FirmwareProfile* profile : profiles::kReleases) {
    if (rest.starts_with(profile->release) &&
        rest.substr(profile->release.size()).starts_with(kAfterRelease)) {
      return profile;
    }
  }
  return nullptr;
}

}  // namespace dump
