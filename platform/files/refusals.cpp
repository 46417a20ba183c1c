#include "platform/files/refusals.h"

#include <cstddef>

namespace platform::files {

bool HasFileName(std::string_view dos_name) {
  std::size_t separator = dos_name.find_last_of("\\/");
  std::string_view last =
      separator == std::string_view::npos ? dos_name : dos_name.substr(separator + 1);
  return !last.starts_with('.') || last == "." || last == "..";
}

}  // namespace platform::files
