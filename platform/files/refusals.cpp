/*
 * Maps the file layer's own error numbers to their texts and tests the last part of an output
 * name.
 */
#include "platform/files/refusals.h"

#include <cstddef>

#include "platform/files/files_state.h"
#include "platform/files/names.h"

namespace platform::files {

bool OwnRefusalText(int error, std::string_view& text) {
  switch (error) {
    case kErrorSeveralMatch:
      // Read from state at the time of the call, unlike the constant texts below.
      text = state.several_match_text.view();
      return true;
    case kErrorOthersFile:
      text = kOthersFileText;
      return true;
    case kErrorLinkedFile:
      text = kLinkedFileText;
      return true;
    case kErrorNoFileName:
      text = kNoFileNameText;
      return true;
    case kErrorDirectoryNotWritable:
      text = kDirectoryNotWritableText;
      return true;
    case kErrorTerminalOutput:
      text = kTerminalOutputText;
      return true;
    case kErrorTerminalNamed:
      text = kTerminalNamedText;
      return true;
    default:
      // text keeps whatever the caller had in it.
      return false;
  }
}

bool HasFileName(std::string_view dos_name) {
  std::size_t separator = dos_name.find_last_of("\\/");
  std::string_view last =
      separator == std::string_view::npos ? dos_name : dos_name.substr(separator + 1);
  // "dir\.bin" leaves ".bin", which is refused; "a.bin" has no separator, is tested whole and
  // passes.
  return !last.starts_with('.') || last == "." || last == "..";
}

}  // namespace platform::files
