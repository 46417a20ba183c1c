// Reading input files through their buffer, the same on every system: text
// lines, the byte-order mark, the Ctrl-Z. What fills the buffer is the
// system's (ReadInto).
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files/files.h"
#include "platform/files/files_state.h"
#include "platform/process/signals.h"

namespace platform::files {
namespace {

// What the file has next, into the room at destination; a read that gets
// nothing finds the file's end.
int ReadSome(InputFile& file, std::uint8_t* destination, std::size_t room, std::size_t& got) {
  int error = ReadInto(file, destination, room, got);
  if (error == 0 && got == 0) file.physical_end = true;
  return error;
}

// Reads what the file has next into its buffer, after the bytes in it. Kept
// out of line: Fill and Peek, on the path of every line, stay a test and a
// call.
[[gnu::noinline]] int ReadMore(InputFile& file) {
  std::size_t got = 0;
  if (int error = ReadSome(file, file.buffer + file.end, sizeof file.buffer - file.end, got);
      error != 0) {
    return error;
  }
  file.end += got;
  return 0;
}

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
// return, line feed, Ctrl-Z or NUL byte, or after all of them (a NUL byte
// belongs to the line, but a check of the file is told of it). One pass over
// the bytes, sixteen at a time where the processor compares them so.
bool StopsLine(std::uint8_t byte) {
  return byte == '\r' || byte == '\n' || byte == kControlZ || byte == 0;
}

std::size_t LineStop(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i control_z = _mm_set1_epi8(static_cast<char>(kControlZ));
  const __m128i nul = _mm_setzero_si128();
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, carriage_return), _mm_cmpeq_epi8(chunk, line_feed)),
        _mm_or_si128(_mm_cmpeq_epi8(chunk, control_z), _mm_cmpeq_epi8(chunk, nul)));
    if (int mask = _mm_movemask_epi8(stops); mask != 0) {
      return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  while (at < size && !StopsLine(bytes[at])) ++at;
  return at;
}

// The same, passing over NUL bytes, which are noted in nul_seen.
std::size_t LineStop(const std::uint8_t* bytes, std::size_t size, bool& nul_seen) {
  std::size_t stop = LineStop(bytes, size);
  while (stop < size && bytes[stop] == 0) {
    nul_seen = true;
    stop += 1 + LineStop(bytes + stop + 1, size - stop - 1);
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
    // Half a buffer or more, with nothing in the buffer: read straight into
    // its place (an image), so that the bytes are neither copied nor the
    // buffer's pages touched for them.
    if (file.next == file.end && !file.physical_end && size - got >= kInputBufferSize / 2) {
      std::size_t count = 0;
      if (int error = ReadSome(file, destination + got, size - got, count); error != 0) {
        return error;
      }
      if (count == 0) break;
      got += count;
      continue;
    }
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
    std::size_t stop = LineStop(start, available, file.seen.nul);
    std::size_t room = line.kCapacity - line.size();
    // Beyond the capacity the rest of a long line is passed over.
    line.Append(std::string_view(reinterpret_cast<const char*>(start), stop < room ? stop : room));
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
    bool nul_seen = false;
    std::size_t stop = LineStop(start, available, nul_seen);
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

int PeekBytes(InputFile& file, std::size_t size, std::span<const std::uint8_t>& bytes) {
  if (size > sizeof file.buffer) size = sizeof file.buffer;
  if (file.end - file.next < size && file.next + size > sizeof file.buffer) {
    std::memmove(file.buffer, file.buffer + file.next, file.end - file.next);
    file.end -= file.next;
    file.next = 0;
  }
  while (file.end - file.next < size && !file.physical_end) {
    if (int error = ReadMore(file); error != 0) return error;
  }
  std::size_t have = file.end - file.next;
  bytes = {file.buffer + file.next, have < size ? have : size};
  return 0;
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
