// Standard output for parmdump: lines gathered and written in large blocks.
// The first failed write is kept, so that the program can end with it.
#pragma once

#include <string_view>

#include "platform/fixed_text.h"

namespace dump {

class Output {
 public:
  explicit Output(int descriptor) : descriptor_(descriptor) {}
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view bytes);
  void Line(std::string_view text, std::string_view line_end = "\n") {
    Write(text);
    Write(line_end);
  }
  // Writes what is gathered; 0 or the error number of the first failed write.
  int Flush();

 private:
  int descriptor_;
  platform::FixedText<16384> pending_;
  int error_ = 0;
};

}  // namespace dump
