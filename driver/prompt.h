// The file name question on the status lines, with its small line editor.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/state.h"

namespace driver {

inline constexpr std::string_view kPatchFilePrompt =
    "Enter Patch Control File Name:\n\r(Exit if only <CR>)";
inline constexpr std::string_view kOutputFilePrompt =
    "Enter name of the binary output file:\n\r(Exit if only <CR>)";

inline constexpr std::uint8_t kEnterKey = 13;
inline constexpr std::uint8_t kBackspaceKey = 8;

// The keys the name field takes, after upper-casing: the characters of a DOS
// file name (no blank, no wildcard, no drive letter), the backslash between
// directories, Enter and Backspace. Every other key rings the bell.
inline constexpr std::string_view kAcceptedKeys =
    "!#$%&'()-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_\r\b";

inline constexpr std::array<bool, 256> kKeyFilter = [] {
  std::array<bool, 256> accepted{};
  for (char key : kAcceptedKeys) accepted[static_cast<std::uint8_t>(key)] = true;
  return accepted;
}();

constexpr bool IsAcceptedKey(std::uint8_t code) {
  return kKeyFilter[code];
}

// Asks for a name until a file of that name could be opened (kind 1) or
// created (kind 2); the name is left in CurrentFileName and the file in
// PatchFile or OutputFile. An empty answer ends the program with exit code 0.
void PromptFileName(ProgramState& state, int column, int line, std::string_view prompt,
                    FileKind kind);

}  // namespace driver
