// The file name question on the status lines, with its small line editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/state.h"

namespace driver {

inline constexpr std::string_view kPatchFilePrompt =
    "Enter Patch Control File Name:\n\r(Exit if only <CR>)";
inline constexpr std::string_view kOutputFilePrompt =
    "Enter name of the binary output file:\n\r(Exit if only <CR>)";

// Asks for a name until a file of that name could be opened (kind 1) or
// created (kind 2); the name is left in CurrentFileName. An empty answer ends
// the program with exit code 0.
void PromptFileName(int column, int line, std::string_view prompt, FileKind kind);

// The keys the name field takes (after upper-casing); the others ring the
// bell.
bool IsAcceptedKey(std::uint8_t code);

}  // namespace driver
