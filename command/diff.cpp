#include "command/diff.h"

#include <cstdio>

#include "patchfile/reader.h"
#include "patchfile/summary.h"

namespace dump {
namespace {

using patchfile::Keyword;
using patchfile::ValueForm;

// A setting as a sysop reads it: the call sign, the number, the text as the
// summary shows it.
TextLine Shown(const Keyword& keyword, std::string_view bytes) {
  TextLine shown;
  switch (keyword.form) {
    case ValueForm::kCall:
      AppendShown(shown, TrimmedRight(bytes));
      break;
    case ValueForm::kSsid: {
      auto byte = static_cast<std::uint8_t>(bytes[0]);
      if (image::IsSsidCharacter(byte)) {
        AppendNumber(shown, image::SsidOf(byte));
      } else {
        shown.Append("byte ");
        AppendNumber(shown, byte);
      }
      break;
    }
    case ValueForm::kPassword:
      break;
    case ValueForm::kConnectText:
    case ValueForm::kQuitText:
    case ValueForm::kCommandText: {
      std::string_view text = patchfile::ShownText(bytes);
      if (keyword.form == ValueForm::kCommandText) text = TrimmedRight(text);
      shown.Append('\'');
      for (char c : text) {
        if (keyword.form == ValueForm::kCommandText && c == '\r') {
          shown.Append('\\');
        } else {
          AppendShown(shown, std::string_view(&c, 1));
        }
      }
      shown.Append('\'');
      break;
    }
    case ValueForm::kRouteCall:
      AppendShown(shown, TrimmedRight(bytes.substr(0, image::kCallCapacity)));
      shown.Append('-');
      AppendNumber(shown, image::SsidOf(static_cast<std::uint8_t>(bytes[image::kCallCapacity])));
      break;
  }
  return shown;
}

// Every byte, for two settings that differ but look the same.
TextLine AllBytes(std::string_view bytes) {
  TextLine shown("bytes \"");
  AppendShown(shown, bytes);
  shown.Append('"');
  return shown;
}

}  // namespace

DumpText DiffSettings(const image::FirmwareImage& old_image, const image::FirmwareImage& new_image,
                      const profiles::FirmwareProfile& profile) {
  DumpText diff;
  for (const Keyword& keyword : patchfile::kKeywords) {
    if (keyword.routes_only && !profile.has_ziel_digi) continue;
    std::size_t offset = patchfile::OffsetOf(keyword.setting, profile.placement);
    std::size_t width = patchfile::WidthOf(keyword.form);
    std::string_view was = FieldBytes(old_image, offset, width);
    std::string_view is = FieldBytes(new_image, offset, width);
    if (was == is) continue;
    TextLine line(keyword.word);
    if (keyword.form == ValueForm::kPassword) {
      line.Append(": differs");
      diff.Add(line);
      continue;
    }
    TextLine shown_was = Shown(keyword, was);
    TextLine shown_is = Shown(keyword, is);
    if (shown_was.view() == shown_is.view()) {
      shown_was = AllBytes(was);
      shown_is = AllBytes(is);
    }
    line.Append(": ");
    line.Append(shown_was.view());
    line.Append(" -> ");
    line.Append(shown_is.view());
    diff.Add(line);
  }
  for (int n = 1; n <= image::kParamCount; ++n) {
    unsigned was = image::ParamValueIn(old_image, n);
    unsigned is = image::ParamValueIn(new_image, n);
    if (was == is) continue;
    TextLine line(patchfile::ParamKeyword(n).view());
    line.Append(' ');
    line.Append(image::Layout(n).name);
    line.Append(": ");
    AppendNumber(line, was);
    line.Append(" -> ");
    AppendNumber(line, is);
    diff.Add(line);
  }
  return diff;
}

}  // namespace dump
