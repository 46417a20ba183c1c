// The findings of a patch control file: each line that the patcher would
// refuse, and each line that does what a sysop likely did not mean (a value
// cut to its setting's capacity, a call sign the node sends as it stands, a
// setting the release does not have, a setting given twice, ...), and a file
// that is empty, holds a NUL byte or sets nothing. parmpatch check lists them
// and parmpatch apply refuses them, in the same words.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "image/settings.h"
#include "patchfile/reader.h"
#include "platform/files/files.h"
#include "platform/text/fixed_text.h"
#include "profiles/firmware_profile.h"

namespace findings {

using FindingText = platform::FixedText<320>;

struct Finding {
  bool refused =
      false;  // the patcher would refuse the line; else the line is read but likely not meant
  FindingText text;  // what the line does and why, without the file's name and the line's number
};

// At most this many findings of one line.
inline constexpr std::size_t kLineFindingCapacity = 6;

struct LineFindings {
  // The items beyond count are left unmade: most lines have no finding, and
  // clearing six texts of 320 characters for each would cost more than the
  // line's examination.
  LineFindings() {}  // NOLINT: a user-provided constructor leaves the items unmade
  union {
    std::array<Finding, kLineFindingCapacity> items;
  };
  std::size_t count = 0;

  void Add(bool refused, std::string_view text) {
    if (count < items.size()) items[count++] = {refused, FindingText(text)};
  }
  bool empty() const { return count == 0; }
};

// The findings of one line on its own, as read (at most 100 characters);
// length_in_file is its length in the file, beyond the 100 too. What other
// lines set does not count here (see FindInPatchFile).
LineFindings FindingsOfLine(const patchfile::Line& line, std::size_t length_in_file,
                            const profiles::FirmwareProfile& profile);
// The same of a line already examined, its effect given.
LineFindings FindingsOfLine(const patchfile::Line& line, std::size_t length_in_file,
                            const patchfile::LineEffect& effect,
                            const profiles::FirmwareProfile& profile);

// The finding of a firmware image given where a patch control file belongs.
FindingText ImageGivenAsPatchFile(const profiles::FirmwareProfile& release_of_image);

// A skipped line that looks like a setting all the same ("passed over as a
// comment because it begins with a blank"), or nothing.
std::string_view SkippedSetting(const patchfile::Line& line,
                                const profiles::FirmwareProfile& profile);

// The text of a line that the patcher ignores ("ignored: ZIEL is no setting
// of release 1.22e").
FindingText IgnoredLine(const patchfile::Line& line, const profiles::FirmwareProfile& profile);

// What a person is shown of a line: no password character, every byte that is
// not printable ASCII as cat -v shows it.
FindingText ShownLine(const patchfile::Line& line);

// Where the findings of a file go: line 0 is the file as a whole.
class FindingSink {
 public:
  virtual void Found(unsigned line_number, const Finding& finding) = 0;

 protected:
  ~FindingSink() = default;
};

// The line at which each setting was last set, 0 for none.
struct SettingLines {
  std::array<unsigned, patchfile::kKeywords.size()> keywords{};
  std::array<unsigned, image::kParamCount> parameters{};

  // That of the setting a line sets, a keyword or a parameter.
  unsigned& Of(const patchfile::LineEffect& effect) {
    return effect.keyword != nullptr ? keywords[patchfile::KeywordIndex(*effect.keyword)]
                                     : parameters[static_cast<std::size_t>(effect.parameter - 1)];
  }
};

struct FileFindings {
  unsigned refused = 0;
  unsigned others = 0;
  int io_error = 0;  // a failed read: errno
  SettingLines last_set;
};

// Reads the open file to its end as the release's patcher reads it, storing
// what the lines set into settings, and hands every finding to the sink, in
// the order of the lines; the findings about the whole file come last. The
// file is left for the caller to release. parmdump_words: parmdump --check's
// findings, in its own words: the refused lines, the ignored ones, those
// passed over although they look like a setting, a setting given twice and
// the lines after a Ctrl-Z; nothing about the file as a whole.
FileFindings FindInPatchFile(platform::files::InputFile& file, image::Settings& settings,
                             const profiles::FirmwareProfile& profile, FindingSink& sink,
                             bool parmdump_words = false);

}  // namespace findings
