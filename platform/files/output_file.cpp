// What both sides do alike with an output file.
#include <cstdint>
#include <string_view>

#include "platform/files/files.h"
#include "platform/io/io.h"

namespace platform::files {

// Carries an output file through reset, identity and writing: destruction and Renew both go
// through Abandon, and Write passes the file's own writing mode on to the io layer.
OutputFile::~OutputFile() {
  Abandon(*this);
}

void Renew(OutputFile& file) {
  Abandon(file);
  // This assignment replaces the OutputFileSide part alone, so the fields outside it are reset one
  // by one below.
  static_cast<OutputFileSide&>(file) = OutputFileSide{};
  file.left.Clear();
  file.exists = false;
  file.writing = io::Writing::kAsked;
}

FileIdentity IdentityOf(const OutputFile& file) {
  if (!file.exists) return {};
  return {true, file.device, file.inode};
}

bool IsOpen(const OutputFile& file) {
  return file.descriptor.valid();
}

int Write(OutputFile& file, const std::uint8_t* bytes, std::size_t size) {
  return io::WriteAll(file.descriptor.get(),
                      std::string_view(reinterpret_cast<const char*>(bytes), size), file.writing);
}

}  // namespace platform::files
