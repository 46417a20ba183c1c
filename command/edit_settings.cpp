/*
 * Holds the fixed descriptions of the node's settings and converts between a setting's value and
 * the patch-file line that sets it. EntriesOf builds a list of entries without values;
 * TakeImageValues fills them from a firmware image by way of its dumped lines, and SettingsOf
 * reads the entries' lines back into a Settings. RefusalOf builds a typed value into the same kind
 * of line and runs the line checks on it, so a value is judged in the form in which it would be
 * written. A SettingKey ties these together: it holds either a keyword pointer or, with a null
 * pointer, a parameter number counted from 1.
 */
#include "command/edit_settings.h"

#include "command/dump.h"
#include "command/findings.h"

namespace command::edit {
namespace {

using patchfile::Keyword;
using patchfile::ValueForm;

// Returns a reference into the keyword table itself, not to a copy, because EntriesOf stores its
// address in the keys. A setting that the table lacks yields the first keyword, so a new text
// setting needs its row there before it is used here.
const Keyword& KeywordOfSetting(patchfile::Setting setting) {
  for (const Keyword& keyword : patchfile::kKeywords) {
    if (keyword.setting == setting) return keyword;
  }
  return patchfile::kKeywords[0];
}

std::string Range(unsigned low, unsigned high) {
  return std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

// TextOf finds a row by position and never compares the keyword column, so the order must hold:
// the text settings as in patchfile::kKeywords, then the parameters by ascending number. A row out
// of place would show another setting's name and meaning.
const std::array<SettingText, 42> kSettingTexts{{
    {"MYID", "Call", "the node's call sign"},
    {"ALIA", "Ident", "the node's ident: the alias by which users reach it"},
    {"SSID", "SSID", "the SSID of the node's call sign"},
    {"PWRD", "Password", "the sysop's password; never shown"},
    {"CTXT", "CTXT", "the connect text: what a user sees on connecting"},
    {"QTXT", "QTXT", "the quit text"},
    {"CMDT", "CMDT", "the command text; a \\ stands for a line end"},
    {"ZIEL", "ZIEL", "a destination (German: Ziel) call sign with its SSID"},
    {"DIGI", "DIGI", "a digipeater call sign with its SSID"},
    {"PA01", "Max-Nodes", "the most nodes that the node table holds"},
    {"PA02", "min-Quality", "the least quality a route needs to be kept"},
    {"PA03", "HF-Quality", "the quality of a route heard on the radio (HF) port"},
    {"PA04", "RS-Quality", "the quality of a route through the serial (RS-232) port"},
    {"PA05", "Obs-Init", "the obsolescence count a new route starts with"},
    {"PA06", "min-BCast", "the least obsolescence count a route needs to be broadcast"},
    {"PA07", "Broadcast", "the time between two broadcasts of the node table"},
    {"PA08", "Lifetime", "the lifetime (time to live) of a network frame"},
    {"PA09", "T-Timeout", "transport layer: time to wait before a frame is sent again"},
    {"PA10", "T-Retry", "transport layer: how often a frame is sent again"},
    {"PA11", "T-AckDelay", "transport layer: delay before an acknowledgement is sent"},
    {"PA12", "T-BsyDelay", "transport layer: wait after the other end said it is busy"},
    {"PA13", "T-Window", "transport layer: frames sent before one is acknowledged"},
    {"PA14", "NoAckBuf", "NoAckBuf, as the name says: buffers without acknowledgement"},
    {"PA15", "Timeout", "the time without activity after which a connection ends"},
    {"PA16", "Persistence", "channel access: the persistence p of p-persistent CSMA"},
    {"PA17", "SlotTime", "channel access: the slot time of p-persistent CSMA"},
    {"PA18", "Frack",
     "time to wait for an acknowledgement before a frame is sent again (AX.25's T1)"},
    {"PA19", "Maxframe", "frames sent before one is acknowledged (AX.25's window k)"},
    {"PA20", "L2-Retry", "how often a frame is sent again before the link fails (AX.25's N2)"},
    {"PA21", "T2-Timer", "delay before an acknowledgement is sent (AX.25's T2)"},
    {"PA22", "T3-Timer", "idle time after which the link is checked (AX.25's T3)"},
    {"PA23", "L2-Digi", "L2-Digi, as the name says: digipeating on the link layer"},
    {"PA24", "CallCheck", "CallCheck, as the name says: a check of call signs, 0 or 1"},
    {"PA25", "ID-Beacon", "the time between two identification beacons"},
    {"PA26", "CQ-MODE", "CQ-MODE, as the name says"},
    {"PA27", "Full-Duplex", "full duplex on the radio port: 0 off, 1 on"},
    {"PA28", "Idle-Flags", "flags sent while the transmitter idles: 0 off, 1 on"},
    {"PA29", "TX-Delay", "the delay from keying the transmitter to the first frame"},
    {"PA30", "Systemflags", "system flags, one per bit; Flags lists the bits set"},
    {"PA31", "CCP MinBuff", "CCP MinBuff, as the name says: the least buffers of the CCP"},
    {"PA32", "SpaceChar", "SpaceChar, as the name says: the code of the space character"},
    {"PA33", "Kaltstart", "cold start (German: Kaltstart): 1 clears the tables at start"},
}};

const SettingText& TextOf(const SettingKey& key) {
  if (key.keyword != nullptr) return kSettingTexts[patchfile::KeywordIndex(*key.keyword)];
  // The parameter rows follow the text rows, and parameters count from 1. With nine keywords, PA01
  // is at index 9 and PA18 at 9 + 17 = 26.
  return kSettingTexts[patchfile::kKeywords.size() + static_cast<std::size_t>(key.parameter - 1)];
}

std::string LimitsOf(const SettingKey& key) {
  if (key.keyword == nullptr) {
    // A parameter's limits are read from its layout rather than written out here, so the text
    // follows a change of the layout.
    const image::ParamLayout& layout = image::Layout(key.parameter);
    return Range(layout.min, layout.max);
  }
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new form; until it has a case, its limits are an empty string.
  switch (key.keyword->form) {
    case ValueForm::kCall:
      return "up to 6 characters";
    case ValueForm::kSsid:
      return "0 to 15";
    case ValueForm::kPassword:
      return "exactly 80 characters, none of them a blank";
    case ValueForm::kConnectText:
    case ValueForm::kQuitText:
      return "up to 20 characters";
    case ValueForm::kCommandText:
      return "up to 80 characters";
    case ValueForm::kRouteCall:
      return "a call sign of up to 6 characters, \"-\" and an SSID 0 to 15";
  }
  return {};
}

std::size_t FieldWidth(const SettingKey& key) {
  // A number is read from its first 10 characters.
  if (key.keyword == nullptr || key.keyword->form == ValueForm::kSsid) return 10;
  if (key.keyword->form == ValueForm::kRouteCall) return 10;
  // Both columns belong to the value, hence the + 1: a field from column 6 to column 25 is 20
  // characters wide.
  return key.keyword->last_column - patchfile::kValueColumn + 1;
}

// Each entry starts with an empty line and Origin::kNone. The order here is that of the screen,
// not that of kSettingTexts, so an index into one must not be used for the other; the key links
// them.
std::vector<Entry> EntriesOf(const profiles::FirmwareProfile& profile) {
  std::vector<Entry> entries;
  auto text = [&](patchfile::Setting setting) {
    entries.push_back(Entry{SettingKey{&KeywordOfSetting(setting), 0}, {}, Origin::kNone, 0});
  };
  text(patchfile::Setting::kAlia);
  text(patchfile::Setting::kMyid);
  text(patchfile::Setting::kSsid);
  for (int n = 1; n <= image::kParamCount; ++n) {
    entries.push_back(Entry{SettingKey{nullptr, n}, {}, Origin::kNone, 0});
  }
  text(patchfile::Setting::kPwrd);
  text(patchfile::Setting::kCtxt);
  text(patchfile::Setting::kQtxt);
  text(patchfile::Setting::kCmdt);
  if (profile.has_ziel_digi) {
    text(patchfile::Setting::kZiel);
    text(patchfile::Setting::kDigi);
  }
  return entries;
}

std::string ValueText(const patchfile::Line& line, const SettingKey& key) {
  std::string_view text = line.view();
  // Columns count from 1 and string offsets from 0, so column 6 is offset 5. A bare "PA18=" has 5
  // characters and gives an empty value.
  std::size_t start = patchfile::kValueColumn - 1;
  if (text.size() <= start) return {};
  std::string_view value = text.substr(start);
  if (EndsAtBlank(key)) {
    // The search covers the whole line, not just the value: a blank before the value column ends
    // the line early and leaves no value. Without a blank, find gives npos, the largest size_t,
    // which passes the test below. "PA18=7 x" gives "7".
    std::size_t blank = text.find(' ');
    if (blank < start) return {};
    return std::string(value.substr(0, value.find(' ')));
  }
  return std::string(value.substr(0, FieldWidth(key)));
}

patchfile::Line LineFor(const SettingKey& key, std::string_view value) {
  patchfile::Line line(KeywordOf(key));
  line.Append('=');
  line.Append(value);
  return line;
}

// A match replaces whatever line and origin the entry had, so file lines or typed values must be
// put in after this call to survive it. Entries that no dumped line names stay as they are.
void TakeImageValues(const image::FirmwareImage& image, const profiles::FirmwareProfile& profile,
                     std::vector<Entry>& entries) {
  dump::DumpText lines = dump::DumpSettings(image, profile, "", true, "");
  for (std::size_t i = 0; i < lines.count; ++i) {
    // The line is cut to what a patch-file line can hold before its setting is looked up.
    patchfile::Line line(lines.lines[i].view().substr(0, patchfile::Line::kCapacity));
    SettingKey key = SettingOfLine(line, profile);
    // A dumped line that names no setting has no entry to fill.
    if (!key.named()) continue;
    for (Entry& entry : entries) {
      if (entry.key == key) {
        entry.line = line;
        entry.origin = Origin::kImage;
      }
    }
  }
}

// Works on a copy of base, so a setting without a value keeps what base holds.
image::Settings SettingsOf(const std::vector<Entry>& entries, const image::Settings& base,
                           const profiles::FirmwareProfile& profile) {
  image::Settings settings = base;
  for (const Entry& entry : entries) {
    // Examining the line is what stores its value in settings; the verdict is dropped here.
    // Entries of Origin::kNone are passed over, as their line is empty.
    if (entry.origin != Origin::kNone) (void)patchfile::ExamineLine(entry.line, settings, profile);
  }
  return settings;
}

std::string RefusalOf(const SettingKey& key, std::string_view value,
                      const profiles::FirmwareProfile& profile) {
  patchfile::Line line = LineFor(key, value);
  // This test has to look at the typed value before the line is examined: in such a setting "1 5"
  // would be read as 1 and the rest passed over, as ValueText does.
  if (EndsAtBlank(key) && value.find(' ') != std::string_view::npos) {
    return KeywordOf(key) + ": a blank would end the value; it takes " + LimitsOf(key);
  }
  // What apply refuses: a line the patchers refuse, and one they read in a
  // way a sysop likely did not mean.
  findings::LineFindings found = findings::FindingsOfLine(line, line.size(), profile);
  if (found.empty()) return {};
  // With several findings, the first alone is reported. The text is copied into a string because
  // found, which holds it, ends with this function.
  return std::string(found.items[0].text.view());
}

}  // namespace command::edit
