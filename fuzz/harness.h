// What the fuzz targets share: a working directory of their own, whole runs
// of the program in-process, and the map of the image bytes that settings own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "image/firmware_image.h"
#include "image/settings.h"
#include "profiles/firmware_profile.h"
#include "verification/expected_layout.h"

namespace fuzzing {

// Makes a fresh directory (on a RAM file system where there is one, so that
// the fsync of every save costs nothing) the current directory, once.
void EnterWorkDirectory();

void WriteWholeFile(const char* name, const std::uint8_t* data, std::size_t size);
void WriteWholeFile(const char* name, std::string_view text);
bool ReadWholeFile(const char* name, std::vector<std::uint8_t>& bytes);
void RemoveFile(const char* name);
// The names in the current directory, "." and ".." left out, sorted.
std::vector<std::string> DirectoryEntries();

// The profile's synthetic image, the same on every call.
const image::FirmwareImage& ExampleImage();

// The release this fuzz target is built for.
const profiles::FirmwareProfile& ThisProfile();

// Runs the whole program as if started with these arguments and without a
// terminal; returns its exit code. The cursor must end on the screen.
int RunProgram(std::initializer_list<const char*> arguments);
// The settings as the last run left them.
const image::Settings& LastSettings();
// The screen lines of the last run, in the order they were finished, as the
// program writes them without a terminal (printable characters only).
std::vector<std::string> Transcript();

// The layout of this program's release as the tests write it down, apart
// from the program's own tables, so that a wrong offset or limit in those is
// seen too.
const expected::Release& ThisRelease();

// True for every image byte that some setting of this release owns.
const std::array<bool, image::kImageSize>& OwnedBytes();

// Ends the fuzzer with a message (and the last run's screen) when a property
// does not hold.
void Require(bool holds, const char* property);

}  // namespace fuzzing
