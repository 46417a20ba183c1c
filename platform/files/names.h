// DOS names on a case-sensitive file system, found part by part on directory
// descriptors, so that no other user of the machine can plant a file under a
// user's name.
//
// - "\" and "/" both separate directories; "." and ".." are as usual.
// - A directory others can change is one that someone other than the
//   running user and root may change: writable by its group or by others
//   (sticky or not, as /tmp), or owned by another user (OthersCanChange);
//   the messages call it a shared directory.
// - A part matches the entry of exactly that spelling. Without one, an entry
//   of that name in other letter case counts only when it belongs to the
//   running user or to the owner of its directory (the rule Linux uses for
//   protected symlinks); when several count, the name is ambiguous. In a
//   directory others can change an entry of exactly that spelling that
//   belongs to another user does not hide one in other letter case that
//   counts: the name is ambiguous then too.
// - In a directory others can change a symbolic link is followed only when
//   it belongs to the running user or to the directory's owner; Found tells
//   when the name itself was such a link of the directory's owner (an output
//   must not follow it).
// - Symbolic links are followed here, part by part, relative to the
//   directory that holds them; the parts of a link's target are taken as
//   they are spelled. No whole path is handed to the system, so names below
//   directories deeper than PATH_MAX work.
// - A link of /proc as the last part (/dev/stdin and /dev/fd/N lead to
//   /proc/self/fd/N) is the entry itself, opened by its own name: the
//   system resolves it to what the descriptor holds, a pipe ("pipe:[1234]"
//   is no path to walk), a socket, or a file even when it has been renamed
//   or deleted since. To create an output, one that names a path is walked
//   as any link: a file is replaced through its directory. The links that
//   lead to /proc are walked as any other, under the same rules.
//
// A Linux name is taken exactly as given: "/" alone separates, "\" is a
// character of the name, and only the entry of exactly that spelling
// matches. The rules of directories others can change hold for it all the
// same.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/io/io.h"
#include "platform/text/fixed_text.h"

// Each side's own part of the files: the room of a path and of one part of
// it (Path, Name), what an output keeps (OutputFileSide, for OutputFile in
// files.h) and the line end of a text file (kTextLineEnd).
#if defined(_WIN32)
#include "platform/files/files_types_windows.h"
#else
#include "platform/files/files_types_posix.h"
#endif

namespace platform::files {

// The file layer's own reasons for refusing a name, beside the errno values.
inline constexpr int kErrorSeveralMatch = 0x1001;  // "several files match: ..."
// "belongs to another user in a shared directory"
inline constexpr int kErrorOthersFile = 0x1002;
// "has more than one link in a shared directory"
inline constexpr int kErrorLinkedFile = 0x1003;
inline constexpr int kErrorNoFileName = 0x1004;  // "no file name"
// "the directory is not writable (a save goes through a temporary file
// beside the output)": an output that may itself be written, or a new one.
inline constexpr int kErrorDirectoryNotWritable = 0x1005;
inline constexpr int kErrorTerminalOutput = 0x1006;  // "standard output is a terminal"
inline constexpr int kErrorTerminalNamed = 0x1007;   // "is a terminal, which takes no image"

// Why an open or a create was refused, for the message: the system's text for
// an errno value, the names that matched for kErrorSeveralMatch (those of the
// last refusal), or the text of one of the other refusals.
std::string_view ErrorText(int error);

// The number that the "Runtime error " line shows for a failed operation's
// error: 101 for a full disk, 150 for a write-protected one, 152 for a
// missing device or medium (on Windows 150 plus the device error code for each
// of its device errors: 154 a CRC error, 160 a write fault), otherwise the
// system's error number (on Windows 162, general failure, for one above 255).
int RuntimeErrorNumber(int error);

// How a name given by the user is taken (Windows: both as typed; the file
// system matches the case).
enum class NameRules : unsigned char {
  kDos,    // "\\" separates too; another letter case may match
  kLinux,  // exactly as given
};

}  // namespace platform::files
