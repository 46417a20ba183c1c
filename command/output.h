// Standard output for parmdump: lines gathered and written in large blocks.
// The first failed write is kept, so that the program can end with it; a
// reader that has gone (EPIPE) ends the run at once, quietly, as SIGPIPE
// would (128 + SIGPIPE), so that no more of a long input is read for it.
//
// On a terminal no byte of a file reaches the screen as it stands: every
// byte of a line outside printable ASCII is written as "?", so that none can
// act as a control sequence (set the window title, move the cursor, write
// over what was shown). Into a file or a pipe every byte goes as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace output {

class Output {
 public:
  explicit Output(int descriptor);
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Text of a line; on a terminal, shown as printable ASCII.
  void Write(std::string_view bytes);
  void Line(std::string_view text, std::string_view line_end = "\n") {
    Write(text);
    Put(line_end);
  }
  bool ToTerminal() const { return to_terminal_; }
  // How many bytes were written as "?" because the output is a terminal.
  std::size_t ShownAsQuestionMarks() const { return shown_as_question_marks_; }
  // Writes what is gathered; 0 or the error number of the first failed write.
  int Flush();

 private:
  void Put(std::string_view bytes);

  int descriptor_;
  bool to_terminal_;
  std::size_t shown_as_question_marks_ = 0;
  // Not cleared when made: only the bytes gathered are ever written.
  static constexpr std::size_t kGathered = 16384;
  char pending_[kGathered];
  std::size_t pending_size_ = 0;
  int error_ = 0;
};

}  // namespace output
