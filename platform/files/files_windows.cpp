// Files on Windows. Names are handed to the system as they are typed: "\"
// and "/" both separate, and the file system matches them without regard to
// case. They are given to the system as UTF-16, so that names outside ASCII
// work.
//
// An output is saved into a temporary file beside it, flushed to the disk
// (FlushFileBuffers) and moved over the output name with MoveFileExW
// (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH): the output name holds
// either its earlier content or the complete new image, never a part.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/files/files.h"
#include "platform/files/files_state.h"
#include "platform/files/refusals.h"
#include "platform/files/temporary_name.h"
#include "platform/process/signals_windows.h"
#include "platform/process/system_calls_windows.h"
#include "platform/process/windows_support.h"

namespace platform::files {

State state;

namespace {

constexpr int kTemporaryAttempts = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The text of the last system error without a C library equivalent.
char system_error_text[256];

// A name as Windows is to take it: as typed, or, when it is too long for that
// (MAX_PATH, with the current directory before a relative name), as the
// absolute name with the long-path prefix, which Windows takes up to 32767
// units. False when it does not fit even so.
bool ToSystemName(std::string_view name, windows::WideName& wide) {
  if (!windows::ToWide(name, wide)) return false;
  wchar_t full[windows::kWideCapacity];
  DWORD size = sys::calls.GetFullPathNameW(wide.chars, windows::kWideCapacity, full, nullptr);
  if (size == 0 || size < MAX_PATH) return true;
  if (size >= windows::kWideCapacity) return false;
  std::wstring_view absolute(full, size);
  if (absolute.starts_with(L"\\\\?\\")) return true;
  // "\\server\share\..." becomes "\\?\UNC\server\share\...".
  bool unc = absolute.starts_with(L"\\\\");
  std::wstring_view prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  if (unc) absolute.remove_prefix(1);
  if (prefix.size() + absolute.size() >= windows::kWideCapacity) return false;
  std::wmemcpy(wide.chars, prefix.data(), prefix.size());
  std::wmemcpy(wide.chars + prefix.size(), absolute.data(), absolute.size());
  wide.size = prefix.size() + absolute.size();
  wide.chars[wide.size] = L'\0';
  return true;
}

// Which file a handle is open on: its volume's serial number and its index.
FileIdentity IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE ||
      !sys::calls.GetFileInformationByHandle(handle, &information))
    return {};
  return {
      true, information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Where the last part of a name starts.
std::size_t LastPartStart(std::string_view name) {
  std::size_t separator = name.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// The name with its last part as the file system spells it, when the file
// exists: the saved image keeps the name the file had.
void TakeSpellingOnDisk(const windows::WideName& wide, Path& name) {
  WIN32_FIND_DATAW found;
  HANDLE search = sys::calls.FindFirstFileW(wide.chars, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  sys::calls.FindClose(search);
  char spelled[kNameCapacity * 3 + 1];
  // Its length without the terminating NUL: a NUL taken into the name would
  // end the temporary file's name there (".OUT.BIN", the same at every save).
  std::size_t size = windows::ToUtf8(found.cFileName, static_cast<int>(wcslen(found.cFileName)),
                                     spelled, sizeof spelled);
  std::string_view view = name.view();
  std::size_t start = LastPartStart(view);
  if (size == 0 || start + size >= Path::kCapacity) return;
  Path respelled(view.substr(0, start));
  respelled.Append(std::string_view(spelled, size));
  name = respelled;
}

// "DIR\.NAME.XXXXXX" beside the output, with six random letters and digits.
Path TemporaryName(const Path& name, unsigned attempt) {
  LARGE_INTEGER now{};
  sys::calls.QueryPerformanceCounter(&now);
  TemporaryRandom random;
  FillFromSeed(static_cast<std::uint64_t>(now.QuadPart) ^
                   (static_cast<std::uint64_t>(sys::calls.GetCurrentProcessId()) << 32) ^ attempt,
               random);
  std::string_view view = name.view();
  std::size_t start = LastPartStart(view);
  Path temporary(view.substr(0, start));
  // The last part is cut so that ".NAME.XXXXXX" stays within the 255 UTF-16
  // units a part may have, as on Linux: a UTF-8 byte never stands for fewer
  // units than one, and the cut falls between two characters.
  std::string_view last = view.substr(start);
  std::size_t room = std::min(Path::kCapacity - temporary.size() - 1 - kTemporaryNameExtra,
                              kNameCapacity - kTemporaryNameExtra);
  if (last.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xc0) == 0x80) --cut;
    last = last.substr(0, cut);
  }
  AppendTemporaryPart(temporary, last, random);
  return temporary;
}

// Creates the temporary file beside the output and arms its removal by the
// console's control handler in the same breath.
int CreateTemporary(OutputFile& file) {
  for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    Path temporary = TemporaryName(file.name, attempt);
    windows::WideName wide;
    if (!ToSystemName(temporary.view(), wide)) return ENAMETOOLONG;
    // Shared for deletion: the console's control handler may remove it, once
    // it is armed.
    signals::HeldBack no_close_in_between;
    HANDLE handle = sys::calls.CreateFileW(wide.chars, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD code = sys::calls.GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      return windows::FromSystem(code);
    }
    int descriptor = windows::AddHandle(handle);
    if (descriptor < 0) {
      sys::calls.DeleteFileW(wide.chars);
      return EMFILE;
    }
    file.descriptor.Reset(descriptor);
    file.temporary = temporary;
    signals::SetEmergencyFile(wide.chars);
    return 0;
  }
  return EEXIST;
}

void RemoveTemporary(OutputFile& file) {
  if (file.temporary.empty()) return;
  windows::WideName wide;
  if (!ToSystemName(file.temporary.view(), wide) || !sys::calls.DeleteFileW(wide.chars)) {
    file.left = file.temporary;
  }
  signals::ClearEmergencyFile();
  file.temporary.Clear();
}

}  // namespace

std::string_view ErrorText(int error) {
  if (std::string_view text; OwnRefusalText(error, text)) return text;
  if (int number = windows::ErrnoPart(error); number != 0 && number < 0x1000)
    return std::strerror(number);
  DWORD code = windows::SystemCode(error);
  DWORD size = sys::calls.FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                         system_error_text, sizeof system_error_text, nullptr);
  while (size > 0 && (system_error_text[size - 1] == '\n' || system_error_text[size - 1] == '\r' ||
                      system_error_text[size - 1] == ' ' || system_error_text[size - 1] == '.')) {
    --size;
  }
  if (size == 0) {
    std::snprintf(system_error_text, sizeof system_error_text, "Windows error %lu",
                  static_cast<unsigned long>(code));
  } else {
    system_error_text[size] = '\0';
  }
  return system_error_text;
}

int RuntimeErrorNumber(int error) {
  DWORD code = windows::SystemCode(error);
  // The device errors, ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31),
  // are DOS's critical errors 0 to 12: 150 plus that number (write-protected
  // 150, not ready 152, CRC error 154, sector not found 158, write fault 160,
  // general failure 162).
  if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE)
    return 150 + static_cast<int>(code - ERROR_WRITE_PROTECT);
  switch (windows::ErrnoPart(error)) {
    case ENOSPC:
      return 101;
    case EROFS:
      return 150;
    case ENODEV:
    case ENXIO:
      return 152;
    default:
      break;
  }
  // The line shows three digits and the exit code is one byte: a larger
  // code would show as its low byte, 0 (success) or a signal's number among
  // them. It is DOS's general failure.
  constexpr int kGeneralFailure = 162;
  if (code > 255) return kGeneralFailure;
  return code != 0 ? static_cast<int>(code) : error;
}

int ReadInto(InputFile& file, std::uint8_t* destination, std::size_t room, std::size_t& got) {
  got = 0;
  return io::Read(file.descriptor.get(), destination, room, got);
}

namespace {

// Takes the open handle as the file, at its start.
int TakeForReading(HANDLE handle, InputFile& file) {
  bool regular = sys::calls.GetFileType(handle) == FILE_TYPE_DISK;
  int descriptor = windows::AddHandle(handle);
  if (descriptor < 0) return EMFILE;
  file.Start(io::Descriptor(descriptor), regular);
  return 0;
}

}  // namespace

int OpenRead(std::string_view dos_name, InputFile& file, NameRules) {
  if (signals::Pending() != 0) return EINTR;
  windows::WideName wide;
  if (!ToSystemName(dos_name, wide)) return ENAMETOOLONG;
  DWORD attributes = sys::calls.GetFileAttributesW(wide.chars);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return EISDIR;
  HANDLE handle = sys::calls.CreateFileW(wide.chars, GENERIC_READ, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return windows::LastError();
  return TakeForReading(handle, file);
}

int OpenStandardInput(InputFile& file) {
  if (signals::Pending() != 0) return EINTR;
  // A handle of its own, so that the file's close leaves standard input open.
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE process = sys::calls.GetCurrentProcess();
  if (!sys::calls.DuplicateHandle(process, windows::HandleOf(io::kStandardInput), process, &copy, 0,
                                  FALSE, DUPLICATE_SAME_ACCESS)) {
    return windows::LastError();
  }
  return TakeForReading(copy, file);
}

int Create(std::string_view dos_name, OutputFile& file, NameRules rules) {
  Renew(file);
  if (signals::Pending() != 0) return EINTR;
  if (rules == NameRules::kDos && !HasFileName(dos_name)) return kErrorNoFileName;
  if (dos_name.size() >= Path::kCapacity) return ENAMETOOLONG;
  windows::WideName wide;
  if (!ToSystemName(dos_name, wide)) return ENAMETOOLONG;
  file.name = Path(dos_name);
  DWORD attributes = sys::calls.GetFileAttributesW(wide.chars);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    // It must be writable now, or nothing is written: a read-only file, or
    // one that another program holds open, is refused before the save.
    HANDLE existing = sys::calls.CreateFileW(wide.chars, GENERIC_WRITE, kShareAll, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) return windows::LastError();
    if (FileIdentity identity = IdentityOfHandle(existing); identity.known) {
      file.exists = true;
      file.device = identity.device;
      file.inode = identity.inode;
    }
    if (sys::calls.GetFileType(existing) != FILE_TYPE_DISK) {
      // A device or a pipe cannot be replaced; it is written in place.
      int descriptor = windows::AddHandle(existing);
      if (descriptor < 0) return EMFILE;
      file.descriptor.Reset(descriptor);
      return 0;
    }
    sys::calls.CloseHandle(existing);
    TakeSpellingOnDisk(wide, file.name);
  } else if (DWORD code = sys::calls.GetLastError();
             code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
    return windows::FromSystem(code);
  }
  return CreateTemporary(file);
}

int CreateStandardOutput(OutputFile& file) {
  Renew(file);
  if (signals::Pending() != 0) return EINTR;
  DWORD mode = 0;
  HANDLE output = windows::HandleOf(io::kStandardOutput);
  if (sys::calls.GetConsoleMode(output, &mode)) return kErrorTerminalOutput;
  // A handle of its own, so that the output's close leaves standard output
  // open for whatever the program still writes there.
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE process = sys::calls.GetCurrentProcess();
  if (!sys::calls.DuplicateHandle(process, output, process, &copy, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS)) {
    return windows::LastError();
  }
  int descriptor = windows::AddHandle(copy);
  if (descriptor < 0) return EMFILE;
  file.descriptor.Reset(descriptor);
  file.name.Assign("-");
  return 0;
}

void KeepPrivate(OutputFile&) {}

FileIdentity IdentityOf(const InputFile& file) {
  if (!file.descriptor.valid()) return {};
  return IdentityOfHandle(windows::HandleOf(file.descriptor.get()));
}

int Close(OutputFile& file) {
  if (!file.descriptor.valid()) return 0;
  if (file.temporary.empty()) return file.descriptor.Close();
  HANDLE handle = windows::HandleOf(file.descriptor.get());
  int error = sys::calls.FlushFileBuffers(handle) ? 0 : windows::LastError();
  if (int close_error = file.descriptor.Close(); error == 0) error = close_error;
  windows::WideName from;
  windows::WideName to;
  if (error == 0 &&
      (!ToSystemName(file.temporary.view(), from) || !ToSystemName(file.name.view(), to))) {
    error = ENAMETOOLONG;
  }
  if (error == 0 && !sys::calls.MoveFileExW(from.chars, to.chars,
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = windows::LastError();
  }
  if (error != 0) {
    RemoveTemporary(file);
    return error;
  }
  signals::ClearEmergencyFile();
  file.temporary.Clear();
  return 0;
}

// Nothing is watched here: the names of a directory are the system's to match.
void EndLookups() {}

// MOVEFILE_WRITE_THROUGH returns only once the move is on the disk: there is
// no directory left to sync.
int SyncDirectories() {
  return 0;
}

void Abandon(OutputFile& file) {
  file.descriptor.Reset();
  RemoveTemporary(file);
}

}  // namespace platform::files
