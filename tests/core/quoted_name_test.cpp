// Names as messages show them: as they are when every character is printable
// (ASCII or valid UTF-8), else quoted as the shell's $'...' with each control
// character and each byte that is not valid UTF-8 escaped.
#include "platform/text/quoted_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace {

TEST(QuotedName, EachByteThatCouldActOnATerminalOrALogIsEscaped) {
  struct Case {
    std::string_view name;
    std::string_view shown;
  };
  const Case cases[] = {
      {"node.txt", "node.txt"},
      {"it's a \\ name", "it's a \\ name"},  // printable: as it is
      {"K\xc3\xb6ln \xe2\x82\xac \xf0\x9f\x93\xa1", "K\xc3\xb6ln \xe2\x82\xac \xf0\x9f\x93\xa1"},
      {"a\nb", "$'a\\nb'"},
      {"\a\b\t\n\v\f\r", "$'\\a\\b\\t\\n\\v\\f\\r'"},
      {"\x1b]2;X\x07", "$'\\033]2;X\\a'"},
      {"it's\\\x7f", "$'it\\'s\\\\\\177'"},
      {std::string_view("nul\0", 4), "$'nul\\000'"},
      {"\xc2\x9b", "$'\\302\\233'"},                    // a C1 control (CSI) in UTF-8
      {"\xc2\xa0", "\xc2\xa0"},                         // the first character after them
      {"\xff.bin", "$'\\377.bin'"},                     // never UTF-8
      {"\xc0\xaf", "$'\\300\\257'"},                    // an overlong "/"
      {"\xed\xa0\x80", "$'\\355\\240\\200'"},           // a UTF-16 surrogate
      {"\xe2\x82", "$'\\342\\202'"},                    // cut short
      {"\xf4\x90\x80\x80", "$'\\364\\220\\200\\200'"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    platform::FixedText<64> shown;
    platform::AppendQuotedName(shown, c.name);
    EXPECT_EQ(shown.view(), c.shown) << c.shown;
    EXPECT_EQ(platform::NeedsQuoting(c.name), c.shown.starts_with("$'")) << c.shown;
  }
}

}  // namespace
