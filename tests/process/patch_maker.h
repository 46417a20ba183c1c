// Random valid patch control files for the tests that run the programs.
#pragma once

#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "verification/expected_layout.h"

namespace process_tests {

// A random valid patch control file and, beside it, the bytes it must put
// into the image, worked out from the layout alone.
class PatchMaker {
 public:
  // Keeps references, so the generator and the release must outlive the maker. The generator is
  // shared with the caller, whose own draws change what Make produces next.
  PatchMaker(std::mt19937& random, const expected::Release& release)
      : random_(random), release_(release) {}

  // Writes the file's lines into text and the bytes they set into image.
  std::string Make(std::vector<std::uint8_t>& image) {
    std::string text;
    int lines = Below(25);
    for (int i = 0; i < lines; ++i) {
      text += Line(image);
      text += Below(3) == 0 ? "\r" : "\r\n";
    }
    if (Below(2) == 0) text += Line(image);  // a last line without a line end
    // Written after the lines, whether or not one of them was an SSID line, from the value kept in
    // ssid_: SSID 5 gives 96 + 10 = 106.
    image[expected::kSsid] = static_cast<std::uint8_t>(96 + 2 * ssid_);
    return text;
  }

 private:
  // Gives 0 to n - 1; n must be above zero, as a remainder by zero is undefined.
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  char Pick(std::string_view from) {
    return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
  }
  std::string Chars(int n, std::string_view from) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Pick(from);
    return s;
  }
  // There is no range check: the image must reach at least to offset + bytes.size().
  void Put(std::vector<std::uint8_t>& image, std::size_t offset, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      image[offset + i] = static_cast<std::uint8_t>(bytes[i]);
  }
  // A number as a user may write it, in decimal or hexadecimal.
  std::string Number(unsigned value) {
    char buffer[32];
    switch (Below(5)) {
      case 0:
        std::snprintf(buffer, sizeof buffer, "$%X", value);
        break;
      case 1:
        std::snprintf(buffer, sizeof buffer, "$%04x", value);
        break;
      case 2:
        std::snprintf(buffer, sizeof buffer, "+%u", value);
        break;
      case 3:
        std::snprintf(buffer, sizeof buffer, "%08u", value);
        break;
      default:
        // From 32768 on also as the negative number of the same word.
        if (value >= 32768 && Below(2) == 0) {
          // 40000 is written as -25536, which has the same 16 bits.
          std::snprintf(buffer, sizeof buffer, "-%u", 65536 - value);
        } else {
          std::snprintf(buffer, sizeof buffer, "%u", value);
        }
    }
    return buffer;
  }
  std::string Comment() { return Below(2) == 0 ? "" : " " + Chars(Below(20), "abc xyz;=!"); }

  // Returns one line without its line end and makes the matching change to image, or for SSID to
  // ssid_. Draws 9 and 10 have no case of their own and go to the PA default; 11 and 12 come up
  // only for a release with routes.
  std::string Line(std::vector<std::uint8_t>& image) {
    const std::string call_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefxyz";
    const std::string text_chars = "ABCabcxyz 0123456789!?.,;:=-+*/()[]{}<>~#";
    switch (Below(release_.routes ? 13 : 11)) {
      case 0: {
        std::string value = Chars(Below(10), call_chars);
        // Longer values are cut to 6 characters and shorter ones filled with blanks, so an empty
        // value stores six blanks.
        std::string stored = value.substr(0, 6);
        stored.resize(6, ' ');
        Put(image, expected::kMyid, stored);
        return "MYID=" + value;
      }
      case 1: {
        std::string value = Chars(Below(10), call_chars);
        std::string stored = value.substr(0, 6);
        stored.resize(6, ' ');
        Put(image, expected::kAlia, stored);
        return "ALIA=" + value;
      }
      case 2:
        ssid_ = static_cast<unsigned>(Below(16));
        return "SSID=" + Number(ssid_) + Comment();
      case 3: {
        std::string password = Chars(80, "!#$%&'()*+,-./0123456789:;<=>?@ABCXYZ[\\]^_`abcxyz{|}~");
        Put(image, expected::kPwrd, password);
        // Up to 14 more characters may follow the 80 directly; they are not put into the expected
        // image.
        return "PWRD=" + password + (Below(2) == 0 ? "" : Chars(Below(15), "ab c"));
      }
      case 4: {
        std::string value = Chars(Below(26), text_chars);
        // At most 20 characters, a blank and a zero byte, then blanks up to 22 bytes: "Hello"
        // takes 7 and gets 15 blanks. QTXT below has no blank before the zero and 21 bytes.
        std::string stored = value.substr(0, 20) + " " + '\0';
        stored.resize(22, ' ');
        Put(image, release_.ctxt, stored);
        return "CTXT=" + value;
      }
      case 5: {
        std::string value = Chars(Below(26), text_chars);
        std::string stored = value.substr(0, 20) + '\0';
        stored.resize(21, ' ');
        Put(image, release_.qtxt, stored);
        return "QTXT=" + value;
      }
      case 6: {
        std::string value = Chars(Below(90), text_chars + "\\\\");
        std::string stored = value.substr(0, 80);
        stored.resize(80, ' ');
        stored += '\0';
        // A backslash in the file stands for a carriage return in the image, which could not be
        // written as itself because it would end the line.
        for (char& c : stored) {
          if (c == '\\') c = '\r';
        }
        Put(image, release_.cmdt, stored);
        return "CMDT=" + value;
      }
      case 7:
        return Pick("; m") + Chars(Below(30), text_chars);  // skipped
      case 8:
        return Below(2) == 0 ? "" : "XYZW=1";  // empty, or no keyword
      case 11:
      case 12: {
        bool ziel = Below(2) == 0;
        std::string call = Chars(1 + Below(6), call_chars);
        unsigned ssid = 0;
        std::string line = (ziel ? "ZIEL=" : "DIGI=") + call;
        if (Below(3) != 0) {
          ssid = static_cast<unsigned>(Below(16));
          line += "-" + Number(ssid);
        }
        // The call is stored in capitals and filled to 6 bytes, with the SSID byte after it:
        // "ab1-5" gives "AB1", three blanks and 106. Without an SSID the byte is 96.
        std::string stored = call;
        for (char& c : stored) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        stored.resize(6, ' ');
        stored += static_cast<char>(96 + 2 * ssid);
        Put(image, ziel ? release_.ziel : release_.digi, stored);
        return line + Comment();
      }
      default: {
        int n = 1 + Below(33);
        const expected::Parameter& p = expected::kParameters[n - 1];
        unsigned span = static_cast<unsigned>(p.max - p.min) + 1;
        unsigned value = p.min + static_cast<unsigned>(random_() % span);
        // A quarter of the draws take one of the limits, which a random value in a wide range
        // would seldom hit.
        if (Below(4) == 0) value = Below(2) == 0 ? p.min : p.max;
        image[p.offset] = static_cast<std::uint8_t>(value & 0xFF);
        // PA33 is a single byte, so the byte after it must stay as it was.
        if (n != 33) image[p.offset + 1] = static_cast<std::uint8_t>(value >> 8);
        char name[8];
        std::snprintf(name, sizeof name, "PA%02d=", n);
        return name + Number(value) + Comment();
      }
    }
  }

  std::mt19937& random_;
  const expected::Release& release_;
  // Lives as long as the maker, so an SSID set in one file still counts in the files made after
  // it.
  unsigned ssid_ = 0;
};

}  // namespace process_tests
