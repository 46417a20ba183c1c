// The terminal's bytes turned into DOS key codes: one table of byte
// sequences and the codes they give, with the common xterm sequences; then
// the sequences a terminfo entry adds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/terminal/terminal.h"

namespace {

using namespace platform::keyboard;

// Lies outside the byte range 0 to 255, so no byte of an input can be mistaken for it.
constexpr int kWait = -1;  // in the input: the short wait ran out

// Everything one input gave, summed over its steps. The cases fill it by position, so the order of
// the fields matters: {{27}, 0, 1} is code 27, no bell, one break. A cursor key takes two entries
// in codes, 0 and its scan code.
struct Decoded {
  std::vector<int> codes;
  int bells = 0;
  int breaks = 0;
  bool operator==(const Decoded&) const = default;
};

// gtest finds this by the argument's type and uses it for failure messages; Up prints as "codes {
// 0 72 } bells 0 breaks 0".
std::ostream& operator<<(std::ostream& out, const Decoded& d) {
  out << "codes {";
  for (int c : d.codes) out << ' ' << c;
  return out << " } bells " << d.bells << " breaks " << d.breaks;
}

// Each call starts with a new decoder, so no half-read sequence carries over from one case to the
// next, and one table can serve many calls. Nothing is flushed after the last element: an input
// that stops inside a sequence needs kWait at its end to show what becomes of the bytes held back.
Decoded Decode(const KeyTable& table, const std::vector<int>& input) {
  KeyDecoder decoder;
  Decoded out;
  for (int byte : input) {
    DecodeStep step = byte == kWait ? TimeOut(table, decoder)
                                    : FeedByte(table, decoder, static_cast<std::uint8_t>(byte));
    // Only the first step.count entries of the step belong to it; a byte in the middle of a
    // sequence may give none.
    for (int i = 0; i < step.count; ++i)
      out.codes.push_back(step.codes[static_cast<std::size_t>(i)]);
    out.bells += step.bell ? 1 : 0;
    out.breaks += step.ctrl_break ? 1 : 0;
  }
  return out;
}

std::vector<int> Bytes(std::string_view text) {
  std::vector<int> bytes;
  // Through unsigned char, because plain char may be signed: 0xC3 would turn into -61, and 0xFF
  // into -1, which is kWait.
  for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

// Appends to its own copy of a. Used to put kWait after a text, which a string cannot hold.
std::vector<int> Then(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

KeyTable XtermTable(std::uint8_t erase = 127, bool utf8 = false) {
  // Has to come before BuildKeyTable, which is handed TerminfoString as its lookup: what that
  // returns depends on the capabilities loaded last, and another test may have loaded a terminal's
  // own.
  platform::terminal::LoadCapabilities(false);
  KeyTable table;
  BuildKeyTable(table, erase, utf8, platform::terminal::TerminfoString);
  return table;
}

// Many inputs end with a plain letter after the sequence, to show that the decoder is ready again
// and that nothing of the sequence leaks out as keys. "\x1b[1;5Ax" must give one bell and then
// only 120, the x.
TEST(KeyDecoder, XtermBytesGiveDosCodes) {
  struct Case {
    const char* name;
    std::vector<int> input;
    Decoded expected;
    bool utf8 = false;  // the terminal's input is UTF-8
  };
  constexpr bool kUtf8 = true;
  const std::vector<Case> cases = {
      {"letters and signs as typed", Bytes("aZ.\\"), {{97, 90, 46, 92}}},
      {"Enter is 13", {13}, {{13}}},
      {"the erase character is Backspace", {127}, {{8}}},
      {"Ctrl-H is Backspace too", {8}, {{8}}},
      {"bytes above 127 as their codes (UTF-8 e-acute, not a UTF-8 terminal)",
       {0xC3, 0xA9},
       {{195, 169}}},
      {"UTF-8: a two-byte character is one key, its first byte", {0xC3, 0xA4}, {{195}}, kUtf8},
      {"UTF-8: three bytes (the euro sign)", {0xE2, 0x82, 0xAC}, {{226}}, kUtf8},
      {"UTF-8: four bytes", {0xF0, 0x9F, 0x98, 0x80}, {{240}}, kUtf8},
      {"UTF-8: characters one after another",
       {0xC3, 0xA4, 'a', 0xE2, 0x82, 0xAC},
       {{195, 97, 226}},
       kUtf8},
      {"UTF-8: cut short by a letter", {0xE2, 0x82, 'a'}, {{226, 97}}, kUtf8},
      {"UTF-8: cut short by the wait", {0xE2, 0x82, kWait}, {{226}}, kUtf8},
      {"UTF-8: cut short by Escape", {0xC3, 27, kWait}, {{195, 27}}, kUtf8},
      {"UTF-8: a byte that begins no character is a key",
       {0x80, 0xC0, 0xFF},
       {{128, 192, 255}},
       kUtf8},
      {"UTF-8: the erase character and Ctrl-C as ever", {127, 3}, {{8}, 0, 1}, kUtf8},
      {"a lone Escape after the wait", {27, kWait}, {{27}}},
      {"Escape twice", {27, 27, kWait}, {{27, 27}}},
      {"Escape, then Enter", {27, 13}, {{27, 13}}},
      {"Escape, then a letter at once (Alt+x)", Bytes("\x1bx"), {{27, 120}}},
      {"three Escapes, then a letter", Bytes("\x1b\x1b\x1by"), {{27, 27, 27, 121}}},
      {"Escape, then a digit",
       Bytes("\x1b"
             "1"),
       {{27, 49}}},
      {"Escape, then Ctrl-C", {27, 3}, {{27}, 0, 1}},
      {"Escape, then a UTF-8 character", {27, 0xC3, 0xA4}, {{27, 195}}, kUtf8},
      {"Escape and O, then the wait (Alt+O)", Then(Bytes("\x1bO"), {kWait}), {{27, 79}}},
      {"keypad Enter, application mode", Bytes("\x1bOM"), {{13}}},
      {"keypad digits, application mode", Bytes("\x1bOp\x1bOy"), {{48, 57}}},
      {"keypad signs, application mode", Bytes("\x1bOn\x1bOm"), {{46, 45}}},
      {"Ctrl-C is Ctrl-Break", {3}, {{}, 0, 1}},
      {"Up", Bytes("\x1b[A"), {{0, 72}}},
      {"Up, application mode", Bytes("\x1bOA"), {{0, 72}}},
      {"Down", Bytes("\x1b[B"), {{0, 80}}},
      {"Right", Bytes("\x1b[C"), {{0, 77}}},
      {"Left", Bytes("\x1bOD"), {{0, 75}}},
      {"Home", Bytes("\x1b[H"), {{0, 71}}},
      {"Home, vt220 form", Bytes("\x1b[1~"), {{0, 71}}},
      {"End", Bytes("\x1b[F"), {{0, 79}}},
      {"End, vt220 form", Bytes("\x1b[4~"), {{0, 79}}},
      {"Page Up", Bytes("\x1b[5~"), {{0, 73}}},
      {"Page Down", Bytes("\x1b[6~"), {{0, 81}}},
      {"Insert", Bytes("\x1b[2~"), {{0, 82}}},
      {"Delete", Bytes("\x1b[3~"), {{0, 83}}},
      {"F1", Bytes("\x1bOP"), {{0, 59}}},
      {"F4", Bytes("\x1bOS"), {{0, 62}}},
      {"F5", Bytes("\x1b[15~"), {{0, 63}}},
      {"F6", Bytes("\x1b[17~"), {{0, 64}}},
      {"F7", Bytes("\x1b[18~"), {{0, 65}}},
      {"F10", Bytes("\x1b[21~"), {{0, 68}}},
      {"F11", Bytes("\x1b[23~"), {{0, 133}}},
      {"F12", Bytes("\x1b[24~"), {{0, 134}}},
      {"F1, Linux console form", Bytes("\x1b[[A"), {{0, 59}}},
      {"keys one after another", Bytes("\x1b[Ax\x1b[3~"), {{0, 72, 120, 0, 83}}},
      {"unknown: Ctrl-Up dropped whole, one bell", Bytes("\x1b[1;5Ax"), {{120}, 1}},
      {"unknown: a vt220 key of no meaning", Bytes("\x1b[99~x"), {{120}, 1}},
      {"Alt+x, then y", Bytes("\x1bxy"), {{27, 120, 121}}},
      {"unknown: an application-mode key of no meaning", Bytes("\x1bOzx"), {{120}, 1}},
      {"a sequence cut short by the wait", Then(Bytes("\x1b["), {kWait}), {{}, 1}},
      {"a sequence broken off by Ctrl-C", Bytes("\x1b[\x03"), {{}, 1, 1}},
  };
  KeyTable table = XtermTable();
  // Differs from the first table only in the UTF-8 flag, so the same bytes can be expected to
  // decode differently: C3 A9 gives two codes without it, C3 A4 one code with it.
  KeyTable utf8_table = XtermTable(127, kUtf8);
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.utf8 ? utf8_table : table, c.input), c.expected) << c.name;
}

TEST(KeyDecoder, TheTerminalsEraseCharacterIsBackspace) {
  KeyTable table = XtermTable(21);
  // With 21 as the erase character, 21 becomes 8, Ctrl-H stays 8, and 127 is passed on as an
  // ordinary code.
  EXPECT_EQ(Decode(table, {21, 8, 127}), (Decoded{{8, 8, 127}}));
}

// A terminal whose keys are not xterm's: vt52 sends ESC A for Up, which
// only terminfo knows; elsewhere it is Escape and A.
TEST(KeyDecoder, TerminfoAddsTheTerminalsOwnSequences) {
  KeyTable xterm = XtermTable();
  // The literal is split because a hex escape takes in every hex digit that follows, and A is one.
  EXPECT_EQ(Decode(xterm, Bytes("\x1b"
                                "A")),
            (Decoded{{27, 65}}));

  // TERM must be set before the capabilities are loaded, or the entry of the terminal running the
  // test would be used.
  ASSERT_EQ(::setenv("TERM", "vt52", 1), 0);
  platform::terminal::LoadCapabilities(true);
  // Checked first, so that a machine without the entry is reported as such and not as wrong key
  // codes below.
  ASSERT_EQ(platform::terminal::TerminfoString("kcuu1"),
            "\x1b"
            "A")
      << "no vt52 terminfo entry";
  KeyTable table;
  BuildKeyTable(table, 127, false, platform::terminal::TerminfoString);
  // The last sequence is xterm's Up: the terminal's own sequences are added to the common ones and
  // do not replace them.
  EXPECT_EQ(Decode(table, Bytes("\x1b"
                                "A\x1b"
                                "B\x1b[A")),
            (Decoded{{0, 72, 0, 80, 0, 72}}));
  // The capabilities outlive this test, so vt52's are replaced before another test in the same
  // process can use them.
  platform::terminal::LoadCapabilities(false);
}

}  // namespace
