#include "platform/terminal/key_decoder.h"

#include <string_view>

#include "platform/text/scan_codes.h"

namespace platform::keyboard {
namespace {

constexpr std::uint8_t kCtrlH = 8;
constexpr std::uint8_t kBackspaceCode = 8;

// The tables hold their texts themselves (no pointers), so that they are
// constant data.
struct KnownKey {
  char terminfo_name[8];
  std::uint8_t scan_code;
  char xterm[4][8];  // the common forms, normal and application mode; empty: none
};

constexpr KnownKey kKnownKeys[] = {
    {"kcbt", scan_codes::kShiftTab, {"\x1b[Z"}},
    {"kcuu1", scan_codes::kUp, {"\x1b[A", "\x1bOA"}},
    {"kcud1", scan_codes::kDown, {"\x1b[B", "\x1bOB"}},
    {"kcub1", scan_codes::kLeft, {"\x1b[D", "\x1bOD"}},
    {"kcuf1", scan_codes::kRight, {"\x1b[C", "\x1bOC"}},
    {"khome", scan_codes::kHome, {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}},
    {"kend", scan_codes::kEnd, {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}},
    {"kpp", scan_codes::kPageUp, {"\x1b[5~"}},
    {"knp", scan_codes::kPageDown, {"\x1b[6~"}},
    {"kich1", scan_codes::kInsert, {"\x1b[2~"}},
    {"kdch1", scan_codes::kDelete, {"\x1b[3~"}},
    {"kf1", scan_codes::kF1, {"\x1bOP", "\x1b[11~", "\x1b[[A"}},
    {"kf2", scan_codes::kF2, {"\x1bOQ", "\x1b[12~", "\x1b[[B"}},
    {"kf3", scan_codes::kF3, {"\x1bOR", "\x1b[13~", "\x1b[[C"}},
    {"kf4", scan_codes::kF4, {"\x1bOS", "\x1b[14~", "\x1b[[D"}},
    {"kf5", scan_codes::kF5, {"\x1b[15~", "\x1b[[E"}},
    {"kf6", scan_codes::kF6, {"\x1b[17~"}},
    {"kf7", scan_codes::kF7, {"\x1b[18~"}},
    {"kf8", scan_codes::kF8, {"\x1b[19~"}},
    {"kf9", scan_codes::kF9, {"\x1b[20~"}},
    {"kf10", scan_codes::kF10, {"\x1b[21~"}},
    {"kf11", scan_codes::kF11, {"\x1b[23~"}},
    {"kf12", scan_codes::kF12, {"\x1b[24~"}},
};

// The keypad in application mode (as a terminal may have been left): its
// keys are the characters on them, and its Enter is Enter.
struct KeypadKey {
  char terminfo_name[8];  // or empty
  std::uint8_t character;
  char xterm[8];
};

constexpr KeypadKey kKeypadKeys[] = {
    {"kent", 13, "\x1bOM"}, {"", '0', "\x1bOp"}, {"", '1', "\x1bOq"}, {"", '2', "\x1bOr"},
    {"", '3', "\x1bOs"},    {"", '4', "\x1bOt"}, {"", '5', "\x1bOu"}, {"", '6', "\x1bOv"},
    {"", '7', "\x1bOw"},    {"", '8', "\x1bOx"}, {"", '9', "\x1bOy"}, {"", '.', "\x1bOn"},
    {"", '-', "\x1bOm"},    {"", '+', "\x1bOk"}, {"", '*', "\x1bOj"}, {"", '/', "\x1bOo"},
    {"", ',', "\x1bOl"},    {"", '=', "\x1bOX"},
};

void AddSequence(KeyTable& table, std::string_view bytes, std::uint8_t code, bool scan_code) {
  // Only escape sequences are decoded as keys; single bytes are keys of
  // their own (a terminfo kdch1 of 127 must not hide the Backspace).
  if (bytes.size() < 2 || bytes.size() > KeySequence{}.bytes.kCapacity) return;
  if (static_cast<std::uint8_t>(bytes[0]) != kEscape) return;
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.sequences[i].bytes == bytes) return;
  }
  if (table.count == table.sequences.size()) return;
  table.sequences[table.count].bytes.Assign(bytes);
  table.sequences[table.count].code = code;
  table.sequences[table.count].scan_code = scan_code;
  ++table.count;
}

// The known key of a complete sequence, or null.
const KeySequence* Find(const KeyTable& table, std::string_view bytes) {
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.sequences[i].bytes == bytes) return &table.sequences[i];
  }
  return nullptr;
}

// True when some known sequence is longer and begins with these bytes.
bool BeginsKnownSequence(const KeyTable& table, std::string_view bytes) {
  for (std::size_t i = 0; i < table.count; ++i) {
    std::string_view known = table.sequences[i].bytes.view();
    if (known.size() > bytes.size() && known.substr(0, bytes.size()) == bytes) return true;
  }
  return false;
}

// Whether the escape sequence so far is complete by the terminal's grammar:
// CSI (ESC [) runs to a final byte from 64 to 126, SS3 (ESC O) takes one
// character, any other ESC x (a terminal's own key) is two bytes.
bool SequenceComplete(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  if (bytes[1] == '[') {
    if (bytes.size() < 3) return false;
    auto last = static_cast<std::uint8_t>(bytes.back());
    return last >= 64 && last <= 126;
  }
  if (bytes[1] == 'O') return bytes.size() >= 3;
  return true;
}

// Whether Escape and this byte begin a key sequence; otherwise they are two
// keys.
bool BeginsSequence(const KeyTable& table, std::uint8_t byte) {
  if (byte == '[' || byte == 'O') return true;
  const char bytes[] = {static_cast<char>(kEscape), static_cast<char>(byte)};
  std::string_view begun(bytes, 2);
  return Find(table, begun) != nullptr || BeginsKnownSequence(table, begun);
}

// The length of the UTF-8 character that a byte begins: 2 to 4, or 1 when it
// begins none (ASCII, a continuation byte, or a byte that UTF-8 never uses).
std::size_t Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

bool IsContinuation(std::uint8_t byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

void Produce(DecodeStep& step, std::uint8_t code) {
  if (step.count < step.codes.size()) step.codes[step.count++] = code;
}

void ProduceKey(DecodeStep& step, const KeySequence& key) {
  if (key.scan_code) Produce(step, 0);
  Produce(step, key.code);
}

// A UTF-8 character is one key; its first byte is its code.
void ProduceCharacter(DecodeStep& step, KeyDecoder& decoder) {
  Produce(step, static_cast<std::uint8_t>(decoder.pending[0]));
  decoder.pending.Clear();
}

// A byte outside any sequence.
void FeedPlain(const KeyTable& table, KeyDecoder& decoder, std::uint8_t byte, DecodeStep& step) {
  if (byte == kCtrlC) {
    step.ctrl_break = true;
  } else if (byte == table.erase || byte == kCtrlH) {
    Produce(step, kBackspaceCode);
  } else if (byte == kEscape || (table.utf8 && Utf8Length(byte) > 1)) {
    decoder.pending.Assign(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    step.waiting = true;
  } else {
    Produce(step, byte);
  }
}

void Resolve(const KeyTable& table, KeyDecoder& decoder, DecodeStep& step) {
  std::string_view bytes = decoder.pending.view();
  const KeySequence* key = Find(table, bytes);
  if (BeginsKnownSequence(table, bytes) || (key == nullptr && !SequenceComplete(bytes))) {
    if (!decoder.pending.full()) {
      step.waiting = true;
      return;
    }
  }
  if (key != nullptr) {
    ProduceKey(step, *key);
  } else {
    step.bell = true;
  }
  decoder.pending.Clear();
}

// A byte after the first of a UTF-8 character.
void FeedCharacter(const KeyTable& table, KeyDecoder& decoder, std::uint8_t byte,
                   DecodeStep& step) {
  if (!IsContinuation(byte)) {
    // Cut short: what came is one key, and the byte counts as typed.
    ProduceCharacter(step, decoder);
    FeedPlain(table, decoder, byte, step);
    return;
  }
  decoder.pending.Append(static_cast<char>(byte));
  if (decoder.pending.size() == Utf8Length(static_cast<std::uint8_t>(decoder.pending[0]))) {
    ProduceCharacter(step, decoder);
  } else {
    step.waiting = true;
  }
}

}  // namespace

void BuildKeyTable(KeyTable& table, std::uint8_t erase, bool utf8, TerminfoLookup terminfo) {
  table = KeyTable{};
  table.erase = erase;
  table.utf8 = utf8;
  // terminfo first, so that its meaning wins where the two disagree.
  for (const KnownKey& key : kKnownKeys) {
    AddSequence(table, terminfo(key.terminfo_name), key.scan_code, true);
  }
  for (const KeypadKey& key : kKeypadKeys) {
    if (key.terminfo_name[0] != '\0')
      AddSequence(table, terminfo(key.terminfo_name), key.character, false);
  }
  for (const KnownKey& key : kKnownKeys) {
    for (const char* sequence : key.xterm) {
      if (sequence[0] != '\0') AddSequence(table, sequence, key.scan_code, true);
    }
  }
  for (const KeypadKey& key : kKeypadKeys) AddSequence(table, key.xterm, key.character, false);
}

DecodeStep FeedByte(const KeyTable& table, KeyDecoder& decoder, std::uint8_t byte) {
  DecodeStep step;
  if (decoder.pending.empty()) {
    FeedPlain(table, decoder, byte, step);
    return step;
  }
  if (static_cast<std::uint8_t>(decoder.pending[0]) != kEscape) {
    FeedCharacter(table, decoder, byte, step);
    return step;
  }
  if (decoder.pending.size() == 1) {
    if (byte == kEscape) {
      // Escape pressed twice: the first one is a key of its own.
      Produce(step, kEscape);
      step.waiting = true;
      return step;
    }
    if (!BeginsSequence(table, byte)) {
      // Escape and then another key (Alt+letter comes so): two keys.
      Produce(step, kEscape);
      decoder.pending.Clear();
      FeedPlain(table, decoder, byte, step);
      return step;
    }
  } else if (byte < 32 || byte >= 127) {
    // A control byte breaks off the sequence: it is dropped, the byte counts.
    step.bell = true;
    decoder.pending.Clear();
    FeedPlain(table, decoder, byte, step);
    return step;
  }
  decoder.pending.Append(static_cast<char>(byte));
  Resolve(table, decoder, step);
  return step;
}

DecodeStep TimeOut(const KeyTable& table, KeyDecoder& decoder) {
  DecodeStep step;
  std::string_view bytes = decoder.pending.view();
  if (bytes.empty()) return step;
  if (static_cast<std::uint8_t>(bytes[0]) != kEscape) {
    ProduceCharacter(step, decoder);  // a UTF-8 character cut short
    return step;
  }
  if (bytes.size() == 1) {
    Produce(step, kEscape);
  } else if (const KeySequence* key = Find(table, bytes)) {
    ProduceKey(step, *key);
  } else if (bytes == "\x1bO") {
    // Alt+Shift+O: Escape and the letter.
    Produce(step, kEscape);
    Produce(step, 'O');
  } else {
    step.bell = true;
  }
  decoder.pending.Clear();
  return step;
}

}  // namespace platform::keyboard
