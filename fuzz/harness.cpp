/*
 * Gives each fuzz target a private directory and runs the program in-process against the files
 * there. A run writes its screen to an unnamed temporary file, which the transcript reader splits
 * into lines and a failed property prints before aborting. The directory name, the transcript
 * descriptor and the last settings live in file-level variables, so the results always belong to
 * the latest run. A target enters the directory first, writes its fixtures, runs the program, and
 * only then reads the transcript or settings.
 */
#include "fuzz/harness.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "driver/program.h"
#include "examples/image_generator.h"
#include "platform/console/keyboard.h"
#include "platform/process/signals.h"
#include "verification/this_profile.h"

namespace fuzzing {

namespace {

// Empty until the directory has been made and entered, so it also tells EnterWorkDirectory that
// its work is done.
std::string work_directory;

// The fuzzer ends through exit(); its files go with it.
void RemoveWorkDirectory() {
  // The names to unlink are relative, so nothing is deleted unless this directory is the current
  // one.
  if (::chdir(work_directory.c_str()) != 0) return;
  for (const std::string& name : DirectoryEntries()) ::unlink(name.c_str());
  if (::chdir("/") == 0) ::rmdir(work_directory.c_str());
}

}  // namespace

// The runs change into the work directory, so the corpus directories, input
// files and artifact paths of the command line are made absolute first.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Static, because argv points into both vectors after this function has returned.
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  char here[PATH_MAX];
  Require(::getcwd(here, sizeof here) != nullptr, "the current directory is known");
  auto absolute = [&here](const std::string& path) {
    return path.empty() || path.front() == '/' ? path : std::string(here) + "/" + path;
  };
  for (int i = 0; i < *argc; ++i) {
    std::string word = (*argv)[i];
    if (i > 0 && !word.starts_with("-")) {
      word = absolute(word);
    } else {
      // Only these flags carry a path: started in /home/u, "-dict=words" becomes
      // "-dict=/home/u/words", while "-runs=5" passes unchanged.
      for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        if (word.starts_with(flag)) word = flag + absolute(word.substr(std::strlen(flag)));
      }
    }
    words.push_back(word);
  }
  // Pointers are taken only once all words are stored; a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
  return 0;
}

void EnterWorkDirectory() {
  if (!work_directory.empty()) return;
  struct stat info;
  const char* base = ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
  // mkdtemp replaces the six X's in place, so the string afterwards holds the real directory name.
  std::string pattern = std::string(base) + "/parmpatch-fuzz-XXXXXX";
  Require(::mkdtemp(pattern.data()) != nullptr, "a working directory can be made");
  Require(::chdir(pattern.c_str()) == 0, "the working directory can be entered");
  work_directory = pattern;
  // std::abort skips exit handlers, so after a failed property the directory and its files stay
  // behind.
  std::atexit(RemoveWorkDirectory);
}

void WriteWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  Require(file != nullptr, "a fixture file can be created");
  if (size > 0) Require(std::fwrite(data, 1, size, file) == size, "a fixture file can be written");
  // Buffered bytes may reach the file only here, so a late write error shows up as a failed close.
  Require(std::fclose(file) == 0, "a fixture file can be closed");
}

void WriteWholeFile(const char* name, std::string_view text) {
  WriteWholeFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// False means the file could not be opened, true with no bytes an empty file; targets rely on this
// to tell whether an image was saved.
bool ReadWholeFile(const char* name, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  std::uint8_t buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  std::fclose(file);
  return true;
}

void RemoveFile(const char* name) {
  ::unlink(name);
}

std::vector<std::string> DirectoryEntries() {
  std::vector<std::string> names;
  DIR* directory = ::opendir(".");
  Require(directory != nullptr, "the working directory can be listed");
  while (const dirent* entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(directory);
  // readdir promises no order, and callers compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

const image::FirmwareImage& ExampleImage() {
  static image::FirmwareImage bytes = [] {
    examples::ImageBytes generated;
    examples::GenerateImage(ThisProfile(), 7, generated);
    image::FirmwareImage copy;
    std::copy(generated.begin(), generated.end(), copy.begin());
    return copy;
  }();
  return bytes;
}

namespace {

// Stays -1 until the first run, which tells Require that there is no screen to print yet.
int transcript_descriptor = -1;
image::Settings last_settings;

}  // namespace

int RunProgram(std::initializer_list<const char*> arguments) {
  if (transcript_descriptor < 0) {
    // The stream is never closed, since that would close the descriptor every later run reuses.
    std::FILE* file = std::tmpfile();
    Require(file != nullptr, "a transcript file can be made");
    transcript_descriptor = ::fileno(file);
  }
  // Truncating does not move the file offset; without the seek a shorter run would start behind a
  // gap of zero bytes.
  Require(::ftruncate(transcript_descriptor, 0) == 0 &&
              ::lseek(transcript_descriptor, 0, SEEK_SET) == 0,
          "the transcript can be emptied");
  std::vector<const char*> argv(arguments);
  platform::signals::Clear();
  driver::RunOptions options;
  options.screen = platform::console::Output::kPlainText;
  options.plain_text_fd = transcript_descriptor;
  options.stdout_fd = -1;
  driver::RunResult result =
      driver::RunProgram(ThisProfile(), platform::Arguments(argv.data(), argv.size()), options);
  last_settings = result.settings;
  int exit_code = result.exit_code;
  const platform::Screen& screen = platform::console::Model();
  Require(screen.column >= 1 && screen.column <= screen.columns && screen.line >= 1 &&
              screen.line <= screen.lines,
          "the cursor stays on the screen");
  return exit_code;
}

const image::Settings& LastSettings() {
  return last_settings;
}

const profiles::FirmwareProfile& ThisProfile() {
  return testing_support::ThisProfile();
}

std::vector<std::string> Transcript() {
  std::vector<std::string> lines;
  Require(::lseek(transcript_descriptor, 0, SEEK_SET) == 0, "the transcript can be read");
  std::string text;
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(transcript_descriptor, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // Keeps a last line without a line feed: "a\nb" gives two lines, "a\n" just one.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

const expected::Release& ThisRelease() {
  return ThisProfile().has_ziel_digi ? expected::k122i : expected::k122e;
}

const std::array<bool, image::kImageSize>& OwnedBytes() {
  static std::array<bool, image::kImageSize> owned = [] {
    std::array<bool, image::kImageSize> map{};
    auto own = [&map](std::size_t offset, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) map[offset + i] = true;
    };
    const expected::Release& release = ThisRelease();
    own(expected::kMyid, 6);
    own(expected::kSsid, 1);
    own(expected::kAlia, 6);
    own(expected::kPwrd, 80);
    own(release.ctxt, 22);
    own(release.qtxt, 21);
    // The widths include the ending: 80 text bytes and a zero byte here, 20 and one for QTXT.
    own(release.cmdt, 81);
    if (release.routes) {
      own(release.ziel, 7);
      own(release.digi, 7);
    }
    for (std::size_t n = 0; n < expected::kParameters.size(); ++n) {
      own(expected::kParameters[n].offset, n == 32 ? 1 : 2);  // PA33 is a single byte
    }
    return map;
  }();
  return owned;
}

// Aborting makes libFuzzer report a crash and keep the input that caused it.
void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  if (transcript_descriptor >= 0) {
    std::fprintf(stderr, "what the screen showed:\n");
    for (const std::string& line : Transcript()) std::fprintf(stderr, "  |%s\n", line.c_str());
  }
  std::abort();
}

}  // namespace fuzzing
