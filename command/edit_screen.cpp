#include "command/edit_screen.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "command/dump.h"
#include "command/run.h"
#include "patchfile/summary.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/process/exit_codes.h"
#include "platform/process/signals.h"
#include "platform/terminal/terminal.h"
#include "platform/text/ascii.h"
#include "platform/text/scan_codes.h"
#include "platform/text/screen.h"

namespace command::edit {
namespace {

namespace console = platform::console;

// Where the screen's parts stand in a window of its size. At 80x25 the
// settings stand as the summary shows them; a larger window spreads them
// out: the three columns of parameters further apart, the parameters' rows
// and the blocks (identity, parameters, password, texts) with more lines
// between them; the status area stays on the window's last three lines.
struct Layout {
  int columns = platform::kScreenColumns;
  int lines = platform::kScreenLines;
  bool wide = false;  // the identity and the texts align with the columns
  int column_step = 28;
  int identity_line = 3;
  int first_param_line = 5;
  int param_row_step = 1;
  int password_line = 17;
  int texts_line = 19;  // the texts take four lines from here
  // The status area: the setting under the cursor (or a message), its
  // meaning (or the field, the search, the question), the keys.
  int status_line = 23;
  int field_line = 24;
  int key_line = 25;
};

// The most a larger window adds between the parameters' columns, and
// between two blocks.
constexpr int kMostColumnSpread = 12;
constexpr int kMostBlockSpread = 3;
constexpr int kParamRows = 11;

Layout LayoutFor(int columns, int lines) {
  Layout layout;
  layout.columns = columns;
  layout.lines = lines;
  layout.wide = columns > platform::kScreenColumns;
  layout.column_step += std::min((columns - platform::kScreenColumns) / 3, kMostColumnSpread);
  int extra = lines - platform::kScreenLines;
  // The parameters' rows go apart when each block and the status area can
  // also have a line more; the blocks get their share of what is left, the
  // status area the rest.
  layout.param_row_step = 1 + std::clamp((extra - 5) / (kParamRows - 1), 0, 2);
  extra -= (kParamRows - 1) * (layout.param_row_step - 1);
  int block = std::min(extra / 5, kMostBlockSpread);
  layout.identity_line += block;
  layout.first_param_line = layout.identity_line + 2 + block;
  int last_param_line = layout.first_param_line + (kParamRows - 1) * layout.param_row_step;
  layout.password_line = last_param_line + 2 + block;
  layout.texts_line = layout.password_line + 2 + block;
  layout.status_line = lines - 2;
  layout.field_line = lines - 1;
  layout.key_line = lines;
  return layout;
}

constexpr std::string_view kKeyHelp =
    "Arrows Tab move  / find  Enter edit  ^S save  ^Q quit  F1 ? keys";

// Key codes: the keyboard's DOS codes, a key without a character of its own
// as 0 and its scan code (kScan + the scan code here).
constexpr int kScan = 256;
constexpr int kUp = kScan + platform::scan_codes::kUp;
constexpr int kDown = kScan + platform::scan_codes::kDown;
constexpr int kLeft = kScan + platform::scan_codes::kLeft;
constexpr int kRight = kScan + platform::scan_codes::kRight;
constexpr int kHome = kScan + platform::scan_codes::kHome;
constexpr int kEnd = kScan + platform::scan_codes::kEnd;
constexpr int kPageUp = kScan + platform::scan_codes::kPageUp;
constexpr int kPageDown = kScan + platform::scan_codes::kPageDown;
constexpr int kDelete = kScan + platform::scan_codes::kDelete;
constexpr int kF1 = kScan + platform::scan_codes::kF1;
constexpr int kShiftTab = kScan + platform::scan_codes::kShiftTab;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kBackspace = 8;
constexpr int kCtrlQ = 17;
constexpr int kCtrlS = 19;
constexpr int kCtrlU = 21;
constexpr int kCtrlZ = 26;
// Not a key: the window was resized, and the screen sized anew for it.
constexpr int kResized = kScan + platform::scan_codes::kWindowResized;

// The title, the identity line's values and the status line stand out.
constexpr std::uint8_t kHighAttribute = platform::kNormalAttribute | platform::kIntensityBit;

// The page keys move this many rows.
constexpr int kPageRows = 5;

void Guarded(int error) {
  if (error == 0) return;
  if (error == EINTR) {
    if (platform::signals::Pending() == platform::signals::kCtrlBreak) {
      (void)platform::signals::TakeEnding();
      (void)console::Write("^C\r\n");
      (void)console::Flush();
      End(platform::exit_codes::kBreak);  // as a patcher ends
    }
    ActOnSignals();
  }
  throw TerminalLost{error};
}

// The screen takes the whole window, as far as the grid has room; a window
// smaller than 80x25 shows only the line that says so until it is larger.
void SizeToWindow() {
  int columns = 0;
  int lines = 0;
  if (platform::terminal::WindowSize(columns, lines)) console::Resize(columns, lines);
}

// A key, or kResized: the screen then is blank, to be drawn whole.
int ReadKey() {
  Guarded(console::Flush());
  std::uint8_t code = 0;
  Guarded(platform::keyboard::ReadKey(code));
  if (code != 0) return code;
  Guarded(platform::keyboard::ReadKey(code));
  if (kScan + code == kResized) SizeToWindow();
  return kScan + code;
}

void Bell() {
  Guarded(console::Write("\a"));
}

// One line of the screen, written from column 1 and cut at its last column.
class LineWriter {
 public:
  explicit LineWriter(int line) : line_(line) {
    console::MoveTo(1, line);
    console::ClearLineEnd();
  }
  int column() const { return column_; }
  void Put(std::string_view text, std::uint8_t attribute = platform::kNormalAttribute) {
    console::SetAttribute(attribute);
    // The last cell of the last line is never written: the console would
    // scroll.
    const platform::Screen& screen = console::Model();
    int last = line_ == screen.lines ? screen.columns - 1 : screen.columns;
    for (char c : text) {
      if (column_ > last) break;
      // A byte of a file shows as itself only when printable.
      char shown = platform::terminal::Glyph(static_cast<std::uint8_t>(c));
      Guarded(console::WriteCharacter(shown));
      ++column_;
    }
    console::NormalIntensity();
    // After the last column the console's cursor went on to the next line.
    console::MoveTo(column_ > last ? last : column_, line_);
  }

 private:
  int line_;
  int column_ = 1;
};

struct Place {
  int column = 0;
  int line = 0;
};

class Screen {
 public:
  explicit Screen(EditSession& session) : session_(session), profile_(*session.profile) {
    places_.resize(session.entries.size());
  }

  void Run();

 private:
  // The entries, and their rows for Up and Down.
  std::size_t IndexOf(const SettingKey& key) const;
  std::size_t IndexOfWord(std::string_view word) const;
  std::vector<std::vector<std::size_t>> Rows() const;
  void MoveRows(int by);

  std::uint8_t AttributeOf(std::size_t index, std::uint8_t set_attribute) const;
  void TakeLayout();
  void Draw();
  void DrawSettings(const image::Settings& settings);
  void DrawStatus();
  void PutSetting(LineWriter& writer, std::size_t index, std::string_view label,
                  std::string_view value, std::uint8_t value_attribute);
  void Say(std::string_view message);

  void Edit();
  void Find();
  bool Quit();
  void Save();
  void ShowKeys();

  EditSession& session_;
  const profiles::FirmwareProfile& profile_;
  std::size_t cursor_ = 0;
  bool unsaved_ = false;
  std::string message_;  // stands on the status line until the next key
  std::vector<Place> places_;
  Layout layout_;  // for the screen's size, set at each drawing
};

std::size_t Screen::IndexOf(const SettingKey& key) const {
  for (std::size_t i = 0; i < session_.entries.size(); ++i) {
    if (session_.entries[i].key == key) return i;
  }
  return 0;
}

std::size_t Screen::IndexOfWord(std::string_view word) const {
  for (const patchfile::Keyword& keyword : patchfile::kKeywords) {
    if (keyword.word == word) return IndexOf(SettingKey{&keyword, 0});
  }
  return 0;
}

std::vector<std::vector<std::size_t>> Screen::Rows() const {
  std::vector<std::vector<std::size_t>> rows;
  rows.push_back({IndexOfWord("ALIA"), IndexOfWord("MYID"), IndexOfWord("SSID")});
  for (int n = 1; n <= image::kParamCount; n += 3) {
    std::vector<std::size_t> row;
    for (int k = n; k < n + 3 && k <= image::kParamCount; ++k) {
      row.push_back(IndexOf(SettingKey{nullptr, k}));
    }
    rows.push_back(row);
  }
  rows.push_back({IndexOfWord("PWRD")});
  rows.push_back({IndexOfWord("CTXT"), IndexOfWord("QTXT")});
  rows.push_back({IndexOfWord("CMDT")});
  if (profile_.has_ziel_digi) rows.push_back({IndexOfWord("ZIEL"), IndexOfWord("DIGI")});
  return rows;
}

void Screen::MoveRows(int by) {
  std::vector<std::vector<std::size_t>> rows = Rows();
  int row = 0;
  std::size_t at = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c] == cursor_) {
        row = static_cast<int>(r);
        at = c;
      }
    }
  }
  int to = row + by;
  if (to < 0) to = 0;
  if (to >= static_cast<int>(rows.size())) to = static_cast<int>(rows.size()) - 1;
  const std::vector<std::size_t>& target = rows[static_cast<std::size_t>(to)];
  cursor_ = target[at < target.size() ? at : target.size() - 1];
}

// The cursor's setting in reverse video; the image's values, which no line
// of the file sets, dim.
std::uint8_t Screen::AttributeOf(std::size_t index, std::uint8_t set_attribute) const {
  std::uint8_t attribute = set_attribute;
  if (session_.entries[index].origin == Origin::kImage && session_.image_values_dim) {
    attribute = platform::kDimAttribute;
  }
  if (index == cursor_) attribute = platform::kReverseAttribute;
  return attribute;
}

void Screen::PutSetting(LineWriter& writer, std::size_t index, std::string_view label,
                        std::string_view value, std::uint8_t value_attribute) {
  places_[index] = Place{writer.column(), 0};
  std::uint8_t attribute = AttributeOf(index, value_attribute);
  writer.Put(label, index == cursor_ ? attribute : platform::kNormalAttribute);
  writer.Put(value, attribute);
}

std::string CallShown(const image::CallText& call, bool shown) {
  return shown ? std::string(call.view()) : std::string();
}

// ZIEL and DIGI as the summary shows them: the call sign without its blanks
// at the end, "-" and the SSID.
std::string RouteShown(const image::RouteCallText& value) {
  std::string_view text = value.view();
  if (text.size() < image::kRouteCallCapacity) return {};
  std::string call(platform::TrimmedRight(text.substr(0, image::kCallCapacity)));
  return call + "-" + std::to_string(image::SsidOf(static_cast<std::uint8_t>(text[6])));
}

void Screen::DrawSettings(const image::Settings& settings) {
  const std::vector<Entry>& entries = session_.entries;
  auto has = [&](std::string_view word) {
    return entries[IndexOfWord(word)].origin != Origin::kNone;
  };
  const image::TextSettings& texts = settings.texts;
  const Layout& layout = layout_;
  // On a wider window what stands side by side starts at least at a column
  // of the parameters.
  auto gap = [&](LineWriter& line, std::string_view blanks, int column_number) {
    line.Put(blanks);
    if (!layout.wide) return;
    int column = column_number * layout.column_step + 1;
    while (line.column() < column) line.Put(" ");
  };
  {
    LineWriter line(layout.identity_line);
    PutSetting(line, IndexOfWord("ALIA"), "Ident: ", CallShown(texts.alia, has("ALIA")),
               kHighAttribute);
    gap(line, "  ", 1);
    PutSetting(line, IndexOfWord("MYID"), "Call: ", CallShown(texts.myid, has("MYID")),
               kHighAttribute);
    gap(line, "  ", 2);
    PutSetting(line, IndexOfWord("SSID"),
               "SSID: ", has("SSID") ? std::to_string(texts.ssid) : std::string(), kHighAttribute);
    places_[IndexOfWord("ALIA")].line = places_[IndexOfWord("MYID")].line =
        places_[IndexOfWord("SSID")].line = layout.identity_line;
  }
  for (int row = 0; row < kParamRows; ++row) {
    int line_number = layout.first_param_line + row * layout.param_row_step;
    LineWriter line(line_number);
    for (int k = 0; k < 3; ++k) {
      int n = row * 3 + k + 1;
      std::size_t index = IndexOf(SettingKey{nullptr, n});
      int column = k * layout.column_step + 1 + (n < 10 ? 1 : 0);
      while (line.column() < column) line.Put(" ");
      std::string label = std::to_string(n) + "  " + std::string(image::ParamName(n).view()) + "  ";
      std::string value =
          entries[index].origin != Origin::kNone ? std::to_string(settings.value(n)) : "";
      PutSetting(line, index, label, value, platform::kNormalAttribute);
      places_[index].line = line_number;
    }
  }
  {
    std::size_t index = IndexOfWord("PWRD");
    std::size_t length = has("PWRD") ? texts.pwrd.size() : 0;
    std::string first(length < 40 ? length : 40, '*');
    std::string second(length > 40 ? length - 40 : 0, '*');
    patchfile::FlagList flags = patchfile::FlagListOf(settings.value(30));
    std::size_t split = patchfile::FlagSplitPoint(flags);
    LineWriter line(layout.password_line);
    PutSetting(line, index, "Pwd:  ", first, platform::kNormalAttribute);
    line.Put("   Flags set by Parm30:");
    line.Put(flags.view().substr(0, split));
    places_[index].line = layout.password_line;
    LineWriter next(layout.password_line + 1);
    next.Put("      ");
    next.Put(second, AttributeOf(index, platform::kNormalAttribute));
    next.Put("   ");
    next.Put(flags.view().substr(split));
  }
  // The texts' four lines. A command text too long for its line goes on on
  // the next one, as the summary wraps it: 1.22i's ZIEL and DIGI move down
  // into the empty last line, 1.22e's command text up into its empty third
  // line. A window wide enough has it on one line.
  std::size_t cmdt = IndexOfWord("CMDT");
  std::string shown(platform::TrimmedRight(patchfile::ShownText(texts.cmdt.view())));
  // A line end stands as "\", as the line writes it.
  for (char& c : shown) {
    if (c == '\r') c = '\\';
  }
  constexpr std::string_view kCommandLabel = "CMDT: ";
  const std::string command = "'" + shown + "'";
  const std::size_t first_part = static_cast<std::size_t>(layout.columns) - kCommandLabel.size();
  const bool wraps = command.size() > first_part;
  const int top = layout.texts_line;
  const int text_line = profile_.has_ziel_digi ? top : top + 1;
  const int command_line = profile_.has_ziel_digi ? top + 1 : (wraps ? top + 2 : top + 3);
  const int command_end = command_line + (wraps ? 1 : 0);
  const int route_line = profile_.has_ziel_digi ? command_end + 1 : 0;
  for (int blank = top; blank <= top + 3; ++blank) {
    if (blank != text_line && (blank < command_line || blank > command_end) &&
        blank != route_line) {
      LineWriter empty(blank);
    }
  }
  {
    LineWriter line(text_line);
    std::size_t ctxt = IndexOfWord("CTXT");
    std::size_t qtxt = IndexOfWord("QTXT");
    PutSetting(line, ctxt,
               "CTXT: ", "'" + std::string(patchfile::ShownText(texts.ctxt.view())) + "'",
               platform::kNormalAttribute);
    gap(line, "     ", 1);
    PutSetting(line, qtxt,
               "QTXT: ", "'" + std::string(patchfile::ShownText(texts.qtxt.view())) + "'",
               platform::kNormalAttribute);
    places_[ctxt].line = places_[qtxt].line = text_line;
  }
  {
    LineWriter line(command_line);
    PutSetting(line, cmdt, kCommandLabel, std::string_view(command).substr(0, first_part),
               platform::kNormalAttribute);
    places_[cmdt].line = command_line;
    if (wraps) {
      LineWriter rest(command_end);
      rest.Put(std::string_view(command).substr(first_part),
               AttributeOf(cmdt, platform::kNormalAttribute));
    }
  }
  if (profile_.has_ziel_digi) {
    std::size_t ziel = IndexOfWord("ZIEL");
    std::size_t digi = IndexOfWord("DIGI");
    LineWriter line(route_line);
    PutSetting(line, ziel, "ZIEL: ", has("ZIEL") ? RouteShown(texts.ziel) : "",
               platform::kNormalAttribute);
    gap(line, "   ", 1);
    PutSetting(line, digi, "DIGI: ", has("DIGI") ? RouteShown(texts.digi) : "",
               platform::kNormalAttribute);
    places_[ziel].line = places_[digi].line = route_line;
  }
}

// The setting on the status line: "PA18 Frack: 1 to 15".
std::string Described(const SettingKey& key) {
  const SettingText& text = TextOf(key);
  return std::string(text.keyword) + " " + std::string(text.name) + ": " + LimitsOf(key);
}

void Screen::Say(std::string_view message) {
  message_ = message;
}

void Screen::DrawStatus() {
  const Entry& entry = session_.entries[cursor_];
  const SettingText& text = TextOf(entry.key);
  {
    LineWriter line(layout_.status_line);
    if (!message_.empty()) {
      line.Put(message_, kHighAttribute);
    } else {
      std::string where;
      switch (entry.origin) {
        case Origin::kNone:
          where = "not set";
          break;
        case Origin::kImage:
          where = "the image's value";
          break;
        case Origin::kFile:
          where = "line " + std::to_string(entry.line_number);
          break;
        case Origin::kEdited:
          where = "changed, not saved";
          break;
      }
      line.Put(Described(entry.key) + "  (" + where + ")", kHighAttribute);
    }
  }
  {
    LineWriter line(layout_.field_line);
    line.Put(text.meaning);
  }
  {
    LineWriter line(layout_.key_line);
    line.Put(kKeyHelp);
  }
}

void Screen::TakeLayout() {
  const platform::Screen& screen = console::Model();
  layout_ = LayoutFor(screen.columns, screen.lines);
}

void Screen::Draw() {
  TakeLayout();
  {
    LineWriter line(1);
    line.Put(session_.title, kHighAttribute);
  }
  image::Settings settings = SettingsOf(session_.entries, session_.base, profile_);
  DrawSettings(settings);
  DrawStatus();
  const Place& place = places_[cursor_];
  console::MoveTo(place.column, place.line);
}

// The field on the field line: the value as it stands, the cursor in it.
void Screen::Edit() {
  Entry& entry = session_.entries[cursor_];
  bool masked =
      entry.key.keyword != nullptr && entry.key.keyword->form == patchfile::ValueForm::kPassword;
  std::string value = entry.origin == Origin::kNone ? "" : ValueText(entry.line, entry.key);
  std::size_t width = FieldWidth(entry.key);
  if (value.size() > width) value.resize(width);
  std::size_t at = value.size();
  std::string refusal;
  for (;;) {
    Draw();
    {
      LineWriter status(layout_.status_line);
      if (!refusal.empty()) {
        status.Put(refusal, kHighAttribute);
      } else {
        status.Put(Described(entry.key) + "; Enter takes it, Esc leaves it", kHighAttribute);
      }
    }
    {
      LineWriter field(layout_.field_line);
      field.Put(masked ? std::string(value.size(), '*') : value, platform::kReverseAttribute);
      std::size_t pad = width > value.size() ? width - value.size() : 0;
      if (field.column() + static_cast<int>(pad) > layout_.columns + 1) {
        pad = static_cast<std::size_t>(layout_.columns + 1 - field.column());
      }
      field.Put(std::string(pad, ' '), platform::kReverseAttribute);
    }
    {
      LineWriter keys(layout_.key_line);
      keys.Put("Enter take  Esc leave  Left Right Home End  Backspace Delete  ^U clear");
    }
    int column = static_cast<int>(at) + 1;
    console::MoveTo(std::min(column, layout_.columns), layout_.field_line);
    int key = ReadKey();
    switch (key) {
      case kEnter: {
        refusal = RefusalOf(entry.key, value, profile_);
        if (!refusal.empty()) {
          Bell();
          continue;
        }
        entry.line = LineFor(entry.key, value);
        entry.origin = Origin::kEdited;
        unsaved_ = true;
        return;
      }
      case kEscape:
        return;
      case kLeft:
        if (at > 0) --at;
        continue;
      case kRight:
        if (at < value.size()) ++at;
        continue;
      case kHome:
        at = 0;
        continue;
      case kEnd:
        at = value.size();
        continue;
      case kBackspace:
        if (at == 0) {
          Bell();
        } else {
          value.erase(--at, 1);
        }
        continue;
      case kDelete:
        if (at == value.size()) {
          Bell();
        } else {
          value.erase(at, 1);
        }
        continue;
      case kCtrlU:
        value.clear();
        at = 0;
        continue;
      case kCtrlZ:
        platform::terminal::StopAsTyped();
        continue;
      case kResized:
        continue;
      default:
        break;
    }
    if (key >= ' ' && key < 127 && value.size() < width) {
      value.insert(at++, 1, static_cast<char>(key));
    } else {
      Bell();
    }
  }
}

// "/", a keyword or the start of a name in any case, and Enter.
void Screen::Find() {
  std::string typed;
  for (;;) {
    Draw();
    {
      LineWriter field(layout_.field_line);
      field.Put("/" + typed);
    }
    {
      LineWriter keys(layout_.key_line);
      keys.Put("a keyword (PA18, CTXT) or the start of a name (frack), Enter; Esc leaves");
    }
    console::MoveTo(static_cast<int>(typed.size()) + 2, layout_.field_line);
    int key = ReadKey();
    if (key == kResized) continue;
    if (key == kEscape) return;
    if (key == kEnter) break;
    if (key == kBackspace) {
      if (typed.empty()) return;
      typed.pop_back();
    } else if (key == kCtrlZ) {
      platform::terminal::StopAsTyped();
    } else if (key > ' ' && key < 127 && typed.size() < 20) {
      typed += static_cast<char>(key);
    } else {
      Bell();
    }
  }
  auto starts = [&](std::string_view name) {
    return !typed.empty() && name.size() >= typed.size() &&
           platform::SameIgnoringCase(name.substr(0, typed.size()), typed);
  };
  for (std::size_t i = 0; i < session_.entries.size(); ++i) {
    if (platform::SameIgnoringCase(TextOf(session_.entries[i].key).keyword, typed)) {
      cursor_ = i;
      return;
    }
  }
  for (std::size_t i = 0; i < session_.entries.size(); ++i) {
    if (starts(TextOf(session_.entries[i].key).name)) {
      cursor_ = i;
      return;
    }
  }
  Bell();
  Say("no setting is named " + typed);
}

void Screen::Save() {
  std::string failed = session_.save(session_.entries);
  if (failed.empty()) {
    unsaved_ = false;
    Say("saved to " + session_.saved_to);
  } else {
    Bell();
    Say(failed);
  }
}

// True when the screen is to end.
bool Screen::Quit() {
  if (!unsaved_) return true;
  for (;;) {
    Draw();
    {
      LineWriter status(layout_.status_line);
      status.Put("Save changes? (y/n)", kHighAttribute);
    }
    { LineWriter field(layout_.field_line); }
    {
      LineWriter keys(layout_.key_line);
      keys.Put("y save and quit  n quit without saving  Esc back");
    }
    console::MoveTo(21, layout_.status_line);
    int key = ReadKey();
    if (key == kResized) continue;
    if (key == 'y' || key == 'Y') {
      Save();
      return !unsaved_;
    }
    if (key == 'n' || key == 'N') return true;
    if (key == kEscape) return false;
    Bell();
  }
}

void Screen::ShowKeys() {
  constexpr std::string_view kKeys[] = {
      "Keys",
      "",
      "  Up Down Left Right        move between settings",
      "  Tab Shift-Tab             the next, the previous setting",
      "  Home End PgUp PgDn        the first, the last, five rows up or down",
      "  /                         find a keyword or the start of a name, then Enter",
      "  Enter                     edit the value under the cursor",
      "    in the field:           Left Right Home End Backspace Delete,",
      "                            Ctrl-U clears, Enter takes it, Esc leaves it",
      "  Ctrl-S                    save",
      "  Ctrl-Q                    quit (asks when there are unsaved changes)",
      "  Ctrl-Z                    stop (fg brings the screen back)",
      "  F1 ?                      these keys",
      "",
      "A value that a patcher would refuse is not taken: why stands on the status",
      "line. Values in grey are the image's own, which no line of the file sets.",
  };
  for (;;) {
    console::Clear();
    TakeLayout();
    int line = 3;
    for (std::string_view text : kKeys) {
      LineWriter writer(line++);
      writer.Put(text);
    }
    {
      LineWriter keys(layout_.key_line);
      keys.Put("any key goes back");
    }
    console::MoveTo(1, layout_.key_line);
    int key = ReadKey();
    if (key == kResized) continue;
    if (key == kCtrlZ) platform::terminal::StopAsTyped();
    break;
  }
  console::Clear();
}

void Screen::Run() {
  // The screen takes the window's size, now and after every resize.
  platform::terminal::ReportResizes();
  SizeToWindow();
  console::Clear();
  for (;;) {
    Draw();
    int key = ReadKey();
    if (key == kResized) continue;  // drawn anew for its size
    message_.clear();
    std::size_t last = session_.entries.size() - 1;
    switch (key) {
      case kRight:
      case kTab:
        cursor_ = cursor_ == last ? 0 : cursor_ + 1;
        break;
      case kLeft:
      case kShiftTab:
        cursor_ = cursor_ == 0 ? last : cursor_ - 1;
        break;
      case kUp:
        MoveRows(-1);
        break;
      case kDown:
        MoveRows(1);
        break;
      case kPageUp:
        MoveRows(-kPageRows);
        break;
      case kPageDown:
        MoveRows(kPageRows);
        break;
      case kHome:
        cursor_ = 0;
        break;
      case kEnd:
        cursor_ = last;
        break;
      case kEnter:
        Edit();
        break;
      case '/':
        Find();
        break;
      case kCtrlS:
        Save();
        break;
      case kCtrlQ:
        if (Quit()) return;
        break;
      case kF1:
      case '?':
        ShowKeys();
        break;
      case kCtrlZ:
        platform::terminal::StopAsTyped();
        break;
      default:
        Bell();
        break;
    }
  }
}

}  // namespace

void RunEditScreen(EditSession& session) {
  Screen screen(session);
  screen.Run();
}

}  // namespace command::edit
