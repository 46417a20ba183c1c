#include "command/edit_file.h"

#include <cstdint>
#include <vector>

#include "platform/files/files.h"

namespace command::edit {
namespace {

using patchfile::Keyword;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDosLineEnd = "\r\n";

// A line of the file as the patchers split it: its characters and its line
// end (empty for a last line without one).
struct RawLine {
  std::string_view text;
  std::string_view end;
};

struct SplitFile {
  std::string_view byte_order_mark;
  std::vector<RawLine> lines;
  std::string_view after_control_z;  // from the Ctrl-Z that ends the file on
};

SplitFile Split(std::string_view bytes) {
  SplitFile split;
  if (bytes.starts_with(kByteOrderMark)) {
    split.byte_order_mark = bytes.substr(0, kByteOrderMark.size());
    bytes.remove_prefix(kByteOrderMark.size());
  }
  while (!bytes.empty()) {
    std::size_t stop = bytes.find_first_of(std::string_view("\r\n\x1a", 3));
    if (stop == std::string_view::npos) {
      split.lines.push_back({bytes, {}});
      break;
    }
    if (static_cast<std::uint8_t>(bytes[stop]) == platform::files::kControlZ) {
      if (stop > 0) split.lines.push_back({bytes.substr(0, stop), {}});
      split.after_control_z = bytes.substr(stop);
      break;
    }
    std::size_t end_size =
        bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? 2 : 1;
    split.lines.push_back({bytes.substr(0, stop), bytes.substr(stop, end_size)});
    bytes.remove_prefix(stop + end_size);
  }
  return split;
}

// What a line stores, as the image it makes of an empty one.
image::FirmwareImage Stored(std::string_view line, const profiles::FirmwareProfile& profile) {
  image::FirmwareImage made{};
  image::Settings settings = image::ImageSettings(made, profile);
  (void)patchfile::ExamineLine(patchfile::Line(line.substr(0, patchfile::Line::kCapacity)),
                               settings, profile);
  image::ApplySettings(settings, profile, made);
  return made;
}

// The line with the new value from column 6, and a comment line to stand
// before it, if any.
struct RewrittenLine {
  std::string comment;
  std::string text;
};

RewrittenLine Rewrite(std::string_view line, const SettingKey& key, std::string_view value,
                      const profiles::FirmwareProfile& profile) {
  const Keyword* keyword = key.keyword;
  bool at_blank = EndsAtBlank(key);
  std::size_t value_start = patchfile::kValueColumn - 1;
  std::string prefix(line.substr(0, value_start));
  // A value that ends at a blank cannot begin after one.
  if (prefix.size() < value_start || (at_blank && prefix.back() == ' ')) {
    prefix.resize(value_start - 1);
    prefix += '=';
  }
  std::string_view rest;
  if (line.size() > value_start) {
    std::string_view after = line.substr(value_start);
    std::size_t end = at_blank ? after.find(' ') : keyword->last_column - value_start;
    if (end < after.size()) rest = after.substr(end);
  }
  RewrittenLine rewritten{{}, prefix + std::string(value)};
  if (rest.empty()) return rewritten;
  std::string in_place = rewritten.text;
  if (!at_blank && value.size() < keyword->last_column - value_start) {
    in_place.append(keyword->last_column - value_start - value.size(), ' ');
  }
  in_place += rest;
  // What follows the value stays after it only where the line then stores
  // what the value alone stores: the blanks that keep a comment beyond a
  // text's columns are a part of a connect text, and a call sign of ZIEL
  // takes its six columns whatever stands in them.
  if (Stored(in_place, profile) == Stored(rewritten.text, profile)) {
    rewritten.text = std::move(in_place);
  } else {
    rewritten.comment.reserve(rest.size() + 1);
    rewritten.comment.push_back(';');
    rewritten.comment.append(rest.begin(), rest.end());
  }
  return rewritten;
}

}  // namespace

bool EndsAtBlank(const SettingKey& key) {
  return key.keyword == nullptr || key.keyword->last_column == patchfile::kToValueEnd;
}

SettingKey SettingOfLine(const patchfile::Line& line, const profiles::FirmwareProfile& profile) {
  if (patchfile::IsSkipped(line)) return {};
  image::Settings scratch;
  patchfile::LineEffect effect = patchfile::ExamineLine(line, scratch, profile);
  return {effect.keyword, effect.parameter};
}

std::vector<patchfile::Line> LinesOf(std::string_view bytes) {
  std::vector<patchfile::Line> lines;
  for (const RawLine& line : Split(bytes).lines) {
    lines.emplace_back(line.text.substr(0, patchfile::Line::kCapacity));
  }
  return lines;
}

std::string KeywordOf(const SettingKey& key) {
  if (key.keyword != nullptr) return std::string(key.keyword->word);
  return std::string(patchfile::ParamKeyword(key.parameter).view());
}

std::string EditedPatchFile(std::string_view original, std::span<const NewValue> values,
                            const profiles::FirmwareProfile& profile) {
  SplitFile split = Split(original);
  std::vector<SettingKey> keys;
  keys.reserve(split.lines.size());
  std::string_view line_end;
  for (const RawLine& line : split.lines) {
    keys.push_back(
        SettingOfLine(patchfile::Line(line.text.substr(0, patchfile::Line::kCapacity)), profile));
    if (line_end.empty()) line_end = line.end;
  }
  if (line_end.empty()) line_end = kDosLineEnd;

  std::vector<std::string> texts(split.lines.size());
  std::vector<std::string> comments(split.lines.size());
  for (std::size_t i = 0; i < split.lines.size(); ++i) texts[i] = split.lines[i].text;
  std::string appended;
  for (const NewValue& change : values) {
    std::size_t at = keys.size();
    for (std::size_t i = keys.size(); i-- > 0;) {
      if (keys[i] == change.key) {
        at = i;
        break;
      }
    }
    if (at == keys.size()) {
      appended += KeywordOf(change.key);
      appended += '=';
      appended += change.value;
      appended += line_end;
      continue;
    }
    RewrittenLine rewritten = Rewrite(split.lines[at].text, change.key, change.value, profile);
    texts[at] = std::move(rewritten.text);
    comments[at] = std::move(rewritten.comment);
  }

  std::string edited(split.byte_order_mark);
  for (std::size_t i = 0; i < split.lines.size(); ++i) {
    if (!comments[i].empty()) {
      edited += comments[i];
      edited += line_end;
    }
    edited += texts[i];
    std::string_view end = split.lines[i].end;
    // The new lines begin on a line of their own.
    if (end.empty() && i + 1 == split.lines.size() && !appended.empty()) end = line_end;
    edited += end;
  }
  edited += appended;
  edited += split.after_control_z;
  return edited;
}

}  // namespace command::edit
