// DOS names on a case-sensitive file system, found part by part on directory
// descriptors, so that no other user of the machine can plant a file under a
// user's name.
//
// - "\" and "/" both separate directories; "." and ".." are as usual.
// - A part matches the entry of exactly that spelling. Without one, an entry
//   of that name in other letter case counts only when it belongs to the
//   running user or to the owner of its directory (the rule Linux uses for
//   protected symlinks); when several count, the name is ambiguous. In a
//   shared directory an entry of exactly that spelling that belongs to
//   another user does not hide one in other letter case that counts: the
//   name is ambiguous then too.
// - In a shared directory (sticky, writable by its group or by others, as
//   /tmp) a symbolic link is followed only when it belongs to the running
//   user or to the directory's owner; Found tells when the name itself was
//   such a link of the directory's owner (an output must not follow it).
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
// matches. The rules of shared directories hold for it all the same.
#pragma once

#if defined(_WIN32)
#include <cstddef>
#else
#include <limits.h>
#endif

#include <cstdint>
#include <string_view>

#include "platform/io/io.h"
#include "platform/text/fixed_text.h"

namespace platform::files {

#if defined(_WIN32)
// A name as typed (UTF-8): room for what Windows takes without the long-path
// prefix.
inline constexpr std::size_t kNameCapacity = 255;
using Path = FixedText<4 * 260>;
using Name = FixedText<kNameCapacity>;
#else
using Path = FixedText<PATH_MAX>;
using Name = FixedText<NAME_MAX>;
#endif

// The file layer's own reasons for refusing a name, beside the errno values.
inline constexpr int kErrorSeveralMatch = 0x1001;  // "several files match: ..."
inline constexpr int kErrorOthersFile = 0x1002;  // "belongs to another user in a shared directory"
inline constexpr int kErrorLinkedFile = 0x1003;  // "has more than one link in a shared directory"
inline constexpr int kErrorNoFileName = 0x1004;  // "no file name"
// "the directory is not writable (a save goes through a temporary file
// beside the output)": an output that may itself be written, or a new one.
inline constexpr int kErrorDirectoryNotWritable = 0x1005;
inline constexpr int kErrorTerminalOutput = 0x1006;  // "standard output is a terminal"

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
