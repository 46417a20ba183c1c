// Files, with DOS names on a case-sensitive file system (see names.h for how
// a name is found, and who may plant what).
//
// Input files are read through a buffer, so memory stays the same whatever
// the file. Output files are saved safely, through a descriptor of the
// output's directory that is opened once: the bytes go into a new temporary
// file beside the output, readable by its owner alone while it holds a part
// of the image; at the close it is given the mode (and, for root, the owner)
// of the file it replaces, synced and renamed over the output name, so the
// output name holds either its earlier content or the complete new file,
// never a part. A file system that cannot store a mode or an owner (FAT)
// leaves the file as it gives it. The directory is synced once for all the
// outputs of a run.
//
// Nothing here waits in a way that a signal cannot end (see io.h): an
// operation interrupted by Ctrl-Break or an ending signal returns EINTR, and
// the caller ends the run. Nothing here throws.
//
// Every operation returns 0 or an error number: an errno value, or one of the
// file layer's own refusals (names.h); ErrorText tells either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "platform/files/names.h"
#include "platform/io/io.h"
#include "platform/text/fixed_text.h"

namespace platform::files {

inline constexpr std::size_t kInputBufferSize = 64 * 1024;
inline constexpr std::uint8_t kControlZ = 26;
inline constexpr std::size_t kLineCapacity = 100;

struct InputFile {
  // The buffer is not cleared when a file is made: only what a read put
  // there is ever used.
  InputFile() {}  // NOLINT: a user-provided constructor keeps the buffer uncleared

  // Reading starts afresh, on the descriptor opened.
  void Start(io::Descriptor opened, bool is_regular) {
    descriptor = std::move(opened);
    regular = is_regular;
    next = end = 0;
    physical_end = false;
    text_end = false;
    line_read = false;
    carriage_return_passed = false;
    line_feed_passed = false;
    seen = {};
  }

  io::Descriptor descriptor;
  std::uint8_t buffer[kInputBufferSize];
  std::size_t next = 0;  // first unread byte in buffer
  std::size_t end = 0;   // bytes in buffer
  bool physical_end = false;
  bool text_end = false;   // a Ctrl-Z has been reached (text reading only)
  bool line_read = false;  // a text line has been read: no byte-order mark comes now
  bool regular = false;    // a regular file: it never makes a read wait
#if !defined(_WIN32)
  // Which file the descriptor is, as its open found it.
  dev_t device = 0;
  ino_t inode = 0;
#endif
  // The line ends ReadLine has passed: a carriage return (alone or before a
  // line feed), a line feed (alone or after a carriage return).
  bool carriage_return_passed = false;
  bool line_feed_passed = false;
  // What else the text reading has passed since the open, for a check of the
  // file: the bytes of its lines and line ends, and whether a line held a NUL
  // byte.
  struct TextSeen {
    std::size_t bytes = 0;
    bool nul = false;
    // The length of the line read last as the file holds it, the part
    // passed over beyond kLineCapacity included.
    std::size_t line_length = 0;
  } seen;
};

// Opens an existing file for reading, its name read by the rules given. A
// directory is refused (EISDIR). A FIFO without a writer does not block the
// open: the first read waits.
int OpenRead(std::string_view name, InputFile& file, NameRules rules = NameRules::kDos);
// Reads standard input as a file (a copy of its descriptor: standard input
// itself stays as it is). A directory is refused (EISDIR).
int OpenStandardInput(InputFile& file);
bool IsOpen(const InputFile& file);
// Reads up to size bytes, as many as the file still has; got receives the
// count. Bytes are taken as they are.
int ReadBytes(InputFile& file, std::uint8_t* destination, std::size_t size, std::size_t& got);
// Reads the next text line: the characters up to the next carriage return or
// line feed, the first Ctrl-Z or the end of the file, at most kLineCapacity of
// them (the rest of a longer line is passed over). Then passes the line end:
// a carriage return and one line feed directly after it, or a line feed
// alone. A Ctrl-Z ends the file. The first line of a file begins after a
// UTF-8 byte-order mark (EF BB BF), if the file starts with one.
int ReadLine(InputFile& file, FixedText<kLineCapacity>& line);
// The next text line as ReadLine would read it, without taking it: the file
// is read on into the buffer until it holds the line's end (or the buffer is
// full, or the file ends).
int PeekLine(InputFile& file, FixedText<kLineCapacity>& line);
// The next bytes of the file, up to size of them (at most kInputBufferSize),
// without taking them: the file is read on into the buffer until it holds
// them or ends. bytes views them in the buffer, until the next read.
int PeekBytes(InputFile& file, std::size_t size, std::span<const std::uint8_t>& bytes);
// True when no character is left or the next one is a Ctrl-Z.
int AtEndOfFile(InputFile& file, bool& at_end);
int Close(InputFile& file);
// Closes an input file left open by an error. Never fails.
void Release(InputFile& file);

// An output that goes unfinished (not closed) is abandoned when it goes, on
// every way out: its temporary file is removed, and the output name keeps
// its earlier content.
struct OutputFile : OutputFileSide {
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  io::Descriptor descriptor;  // the temporary file, or the output when written in place
  Path left;                  // a temporary file that could not be removed, as the user finds it
  bool exists = false;        // the output replaces a file, or is written into one
  io::Writing writing = io::Writing::kAsked;  // as the descriptor was opened
};

// Which file an open input or an output is, to tell when an output would be
// one of the run's inputs (by its name, a link, a hard link or /proc/self/fd):
// device and inode, on Windows volume and file index. Not known (known
// false) for a new output.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity IdentityOf(const InputFile& file);
FileIdentity IdentityOf(const OutputFile& file);
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a == b;
}

// Creates the output under the name: checks at once that it can be written,
// and creates the temporary file. An existing output that is not a regular
// file (a device, a pipe) is opened and written in place; a FIFO without a
// reader is refused (ENXIO). A symbolic link is followed, also when its
// target does not exist yet: the target is written, and the link stays a
// link. In a directory others can change (names.h) an existing output is
// taken only when it is the running user's own: a file, FIFO, device or
// symbolic link of another user, the directory's owner included, is refused
// (kErrorOthersFile), and so is a regular file with more than one link
// (kErrorLinkedFile). A name with
// nothing before its extension in its last part (".bin", "dir\.bin") is
// refused (kErrorNoFileName). The name is taken by the rules given (names.h);
// a Linux name is never refused for having no name before its extension.
int Create(std::string_view name, OutputFile& file, NameRules rules = NameRules::kDos);
// Standard output as the output, written in place (a pipe, or a file the
// shell opened); refused when it is a terminal (kErrorTerminalOutput). Its
// close leaves standard output itself open.
int CreateStandardOutput(OutputFile& file);
bool IsOpen(const OutputFile& file);
// The output is a terminal, written in place (/dev/tty, /dev/stdout on one):
// the program decides what it gets.
inline bool IsTerminal(const OutputFile& file) {
  return file.descriptor.valid() && io::IsTerminal(file.descriptor.get());
}
// Writes all bytes. A write that stores fewer bytes than given fails with
// ENOSPC.
// The output is to be readable by its owner alone, also when the file it
// replaces was readable by others (Windows: it takes what its directory
// gives, having no Unix permissions).
void KeepPrivate(OutputFile& file);
int Write(OutputFile& file, const std::uint8_t* bytes, std::size_t size);
// Syncs, closes and puts the file under its name. On a failure nothing is left
// under the name but its earlier content. The rename is made durable by
// SyncDirectories, once for all the outputs that went into one directory.
int Close(OutputFile& file);
// Syncs each directory that an output was renamed into since the last call,
// once. A failed sync is reported (the names then hold the new images, but
// the renames may not survive a power cut); the others are synced all the
// same. The program calls it on every way out.
int SyncDirectories();
// No more names will be looked up in this run (the last output is created):
// the watches that kept the listings of the directories read for names in
// other letter case true are dropped now. The system frees a watch only after a wait of some
// milliseconds, which the last save and the directory syncs then hide; a watch still held at the
// end makes the end of the process wait for it. A name looked up after all
// has its directory read again.
void EndLookups();
// Removes an unfinished output file (after an error); the output name keeps
// its earlier content. Never fails. A temporary file that cannot be removed
// (an append-only directory, a file system turned read-only) is made its
// owner's alone again where the system allows, and LeftTemporary names it.
// An output's going does the same; this does it earlier.
void Abandon(OutputFile& file);
// The output file as a new one, before it is created again: what it held is
// abandoned, and nothing of it (its name, directory, identity, a temporary
// file left) stays for the next output.
void Renew(OutputFile& file);
// The temporary file that a failed save or Abandon had to leave, by the
// output's directory as the name gave it (".OUT.bin.XXXXXX" beside "OUT.bin",
// "out/.x.bin.XXXXXX" for "out/x.bin"); empty when none was left.
inline std::string_view LeftTemporary(const OutputFile& file) {
  return file.left.view();
}

}  // namespace platform::files
