// Reading input files through their buffer, the same on every system: text
// lines, the byte-order mark, the Ctrl-Z. What fills the buffer is the
// system's (ReadMore).
#include <cerrno>
#include <cstring>

#include "platform/files/files.h"
#include "platform/files/files_state.h"
#include "platform/process/signals.h"

namespace platform::files {
namespace {

int Fill(InputFile& file) {
  if (file.next < file.end || file.physical_end) return 0;
  file.next = file.end = 0;
  return ReadMore(file);
}

// Passes a UTF-8 byte-order mark at the start of the file (Notepad writes
// one), so that the first line begins after it. Reads no further than the
// mark: a FIFO whose first byte is no mark is not waited for.
int PassByteOrderMark(InputFile& file) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  for (;;) {
    std::size_t have = file.end - file.next;
    std::size_t compared = have < kByteOrderMark.size() ? have : kByteOrderMark.size();
    if (std::memcmp(file.buffer + file.next, kByteOrderMark.data(), compared) != 0) return 0;
    if (compared == kByteOrderMark.size()) {
      file.next += kByteOrderMark.size();
      return 0;
    }
    if (file.physical_end) return 0;
    if (int error = ReadMore(file); error != 0) return error;
  }
}

// The next byte without taking it; false at the physical end.
int Peek(InputFile& file, std::uint8_t& byte, bool& have) {
  int error = Fill(file);
  have = error == 0 && file.next < file.end;
  if (have) byte = file.buffer[file.next];
  return error;
}

// Where the text line that starts the bytes stops: at the first carriage
// return, line feed or Ctrl-Z, or after all of them. Found with memchr, which
// scans a long line in bulk.
std::size_t LineStop(const std::uint8_t* bytes, std::size_t size) {
  std::size_t stop = size;
  for (int end : {int{'\r'}, int{'\n'}, int{kControlZ}}) {
    if (const void* at = std::memchr(bytes, end, stop)) {
      stop = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - bytes);
    }
  }
  return stop;
}

}  // namespace

bool IsOpen(const InputFile& file) {
  return file.descriptor.valid();
}

int ReadBytes(InputFile& file, std::uint8_t* destination, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    if (int error = Fill(file); error != 0) return error;
    if (file.next == file.end) break;
    std::size_t count = file.end - file.next;
    if (count > size - got) count = size - got;
    std::memcpy(destination + got, file.buffer + file.next, count);
    file.next += count;
    got += count;
  }
  return 0;
}

int ReadLine(InputFile& file, FixedText<kLineCapacity>& line) {
  line.Clear();
  file.seen.line_length = 0;
  if (!file.line_read) {
    file.line_read = true;
    if (int error = PassByteOrderMark(file); error != 0) return error;
  }
  while (!file.text_end) {
    if (int error = Fill(file); error != 0) return error;
    if (file.next == file.end) break;  // the physical end
    const std::uint8_t* start = file.buffer + file.next;
    std::size_t available = file.end - file.next;
    std::size_t stop = LineStop(start, available);
    std::size_t room = line.kCapacity - line.size();
    // Beyond the capacity the rest of a long line is passed over.
    line.Append(std::string_view(reinterpret_cast<const char*>(start), stop < room ? stop : room));
    file.seen.nul = file.seen.nul || std::memchr(start, 0, stop) != nullptr;
    file.seen.bytes += stop;
    file.seen.line_length += stop;
    file.next += stop;
    if (stop == available) continue;  // the line goes on in the next buffer
    std::uint8_t byte = file.buffer[file.next];
    if (byte == kControlZ) {
      file.text_end = true;
      break;
    }
    ++file.next;
    ++file.seen.bytes;
    if (byte == '\r') {
      file.carriage_return_passed = true;
      bool have = false;
      if (int error = Peek(file, byte, have); error != 0) return error;
      if (have && byte == '\n') {
        ++file.next;
        ++file.seen.bytes;
        file.line_feed_passed = true;
      }
    } else {
      file.line_feed_passed = true;
    }
    break;
  }
  return 0;
}

int PeekLine(InputFile& file, FixedText<kLineCapacity>& line) {
  line.Clear();
  if (file.text_end) return 0;
  if (file.next == file.end) {
    if (int error = Fill(file); error != 0) return error;
  }
  for (;;) {
    const std::uint8_t* start = file.buffer + file.next;
    std::size_t available = file.end - file.next;
    std::size_t stop = LineStop(start, available);
    if (stop < available || file.physical_end || file.end == sizeof file.buffer) {
      line.Append(std::string_view(reinterpret_cast<const char*>(start),
                                   stop < line.kCapacity ? stop : line.kCapacity));
      return 0;
    }
    // More of the line is still to come: read it in after what is there.
    std::size_t got = 0;
    if (signals::Interrupted()) return EINTR;
    if (int error = io::ReadSome(file.descriptor.get(), file.buffer + file.end,
                                 sizeof file.buffer - file.end, got);
        error != 0) {
      return error;
    }
    if (got == 0) file.physical_end = true;
    file.end += got;
  }
}

int AtEndOfFile(InputFile& file, bool& at_end) {
  at_end = true;
  if (file.text_end) return 0;
  std::uint8_t byte;
  bool have;
  if (int error = Peek(file, byte, have); error != 0) return error;
  if (have && byte == kControlZ) file.text_end = true;
  at_end = !have || byte == kControlZ;
  return 0;
}

int Close(InputFile& file) {
  if (!file.descriptor.valid()) return 0;
  return file.descriptor.Close();
}

void Release(InputFile& file) {
  file.descriptor.Reset();
}

}  // namespace platform::files
