// Files, with DOS names on a case-sensitive file system.
//
// Names: "\" and "/" both separate directories, and each part of a name is
// matched without regard to case when no entry of exactly that spelling
// exists (of several such entries the first in byte order is taken).
//
// Input files are read through a buffer, so memory stays the same whatever
// the file. Output files are saved safely: the bytes go into a new temporary
// file beside the output, which is synced and renamed over the output name
// when it is closed, so the output name holds either its earlier content or
// the complete new file, never a part.
//
// Every operation returns 0 or an error number (errno).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace platform::files {

using Path = FixedText<PATH_MAX>;

// The name of an existing file or directory as it is spelled on disk, or,
// where the last parts do not exist, as given. Fails only when the name
// cannot be represented.
int ResolveName(std::string_view dos_name, Path& resolved);

inline constexpr std::size_t kInputBufferSize = 64 * 1024;
inline constexpr std::uint8_t kControlZ = 26;
inline constexpr std::size_t kLineCapacity = 100;

struct InputFile {
  int descriptor = -1;
  std::uint8_t buffer[kInputBufferSize];
  std::size_t next = 0;  // first unread byte in buffer
  std::size_t end = 0;   // bytes in buffer
  bool physical_end = false;
  bool text_end = false;  // a Ctrl-Z has been reached (text reading only)
};

// Opens an existing file for reading. A directory is refused (EISDIR).
int OpenRead(std::string_view dos_name, InputFile& file);
bool IsOpen(const InputFile& file);
// Reads up to size bytes, as many as the file still has; got receives the
// count. Bytes are taken as they are.
int ReadBytes(InputFile& file, std::uint8_t* destination, std::size_t size, std::size_t& got);
// Reads the next text line: the characters up to the next carriage return, the
// first Ctrl-Z or the end of the file, at most kLineCapacity of them (the rest
// of a longer line is passed over). Then passes the line end: the carriage
// return and one line feed directly after it. A Ctrl-Z ends the file.
int ReadLine(InputFile& file, FixedText<kLineCapacity>& line);
// True when no character is left or the next one is a Ctrl-Z.
int AtEndOfFile(InputFile& file, bool& at_end);
int Close(InputFile& file);
// Closes an input file left open by an error. Never fails.
void Release(InputFile& file);

struct OutputFile {
  int descriptor = -1;
  Path target;     // the file that is replaced (a link's target)
  Path temporary;  // empty when the output is written in place
  bool replaces_existing = false;
};

// Creates the output under the name: checks at once that it can be written,
// and opens the temporary file. An existing output that is not a regular file
// (a device, a pipe) is opened and written in place. A symbolic link is
// followed, also when its target does not exist yet: the target is written,
// and the link stays a link.
int Create(std::string_view dos_name, OutputFile& file);
bool IsOpen(const OutputFile& file);
// Writes all bytes. A write that stores fewer bytes than given fails with
// ENOSPC.
int Write(OutputFile& file, const std::uint8_t* bytes, std::size_t size);
// Syncs, closes and puts the file under its name. On failure nothing is left
// under the name but its earlier content.
int Close(OutputFile& file);
// Writes all bytes to an open descriptor (the output file, the screen's
// descriptor, standard output), again after an interruption. A write that
// stores nothing fails with ENOSPC.
int WriteAll(int descriptor, std::string_view bytes);
// Removes an unfinished output file (after an error); the output name keeps
// its earlier content. Never fails.
void Abandon(OutputFile& file);

}  // namespace platform::files
