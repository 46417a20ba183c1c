// The file layer's own refusals, alike on both sides (files.cpp, names_posix.cpp
// and files_windows.cpp): their texts, and the test of an output name.
#pragma once

#include <string_view>

namespace platform::files {

// The texts of the file layer's own refusals (names.h).
inline constexpr std::string_view kOthersFileText = "belongs to another user in a shared directory";
inline constexpr std::string_view kLinkedFileText = "has more than one link in a shared directory";
inline constexpr std::string_view kNoFileNameText = "no file name";
inline constexpr std::string_view kDirectoryNotWritableText =
    "the directory is not writable (a save goes through a temporary file beside the output)";
inline constexpr std::string_view kTerminalNamedText =
    "is a terminal, which takes no image; name a file";
inline constexpr std::string_view kTerminalOutputText =
    "standard output is a terminal, which takes no image; redirect it or name a file";

// The text of one of the file layer's own refusals (names.h): the names that
// matched for kErrorSeveralMatch, the texts above for the others. False for
// any other error, which is the system's to tell.
bool OwnRefusalText(int error, std::string_view& text);

// An output name needs a name before its extension in its last part:
// "dir\" and "" become "dir\.bin" and ".bin", which DOS cannot create
// either ("." and ".." stand for directories).
bool HasFileName(std::string_view dos_name);

}  // namespace platform::files
