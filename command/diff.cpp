#include "command/diff.h"

#include <cstdio>

#include "patchfile/reader.h"
#include "patchfile/summary.h"
#include "platform/text/ascii.h"

namespace diff {
namespace {

using dump::DumpText;
using dump::FieldBytes;
using dump::TextLine;
using platform::TrimmedRight;

using patchfile::Keyword;
using patchfile::ValueForm;

// A setting as a sysop reads it: the call sign, the number, the text as the
// summary shows it.
TextLine Shown(const Keyword& keyword, std::string_view bytes) {
  TextLine shown;
  switch (keyword.form) {
    case ValueForm::kCall:
      shown.AppendShown(TrimmedRight(bytes));
      break;
    case ValueForm::kSsid: {
      // Plain char may be signed: without the cast a byte of 200 could become negative before it
      // is tested and printed.
      auto byte = static_cast<std::uint8_t>(bytes[0]);
      if (image::IsSsidCharacter(byte)) {
        shown.AppendDecimal(image::SsidOf(byte));
      } else {
        shown.Append("byte ");
        shown.AppendDecimal(byte);
      }
      break;
    }
    // No text comes back for a password. DiffSettings reports a changed one as "differs" before it
    // would call Shown.
    case ValueForm::kPassword:
      break;
    case ValueForm::kConnectText:
    case ValueForm::kQuitText:
    case ValueForm::kCommandText: {
      std::string_view text = patchfile::ShownText(bytes);
      // Only the command text loses its blank fill here; blanks that ShownText leaves in the other
      // two texts stay visible inside the quotes.
      if (keyword.form == ValueForm::kCommandText) text = TrimmedRight(text);
      shown.Append('\'');
      for (char c : text) {
        // A carriage return appears as the backslash that stands for it on a CMDT line: A,
        // carriage return, B reads 'A\B'.
        if (keyword.form == ValueForm::kCommandText && c == '\r') {
          shown.Append('\\');
        } else {
          shown.AppendShown(std::string_view(&c, 1));
        }
      }
      shown.Append('\'');
      break;
    }
    case ValueForm::kRouteCall:
      // The SSID character sits directly behind the blank-filled call sign: ZIEL4 with SSID 0
      // reads ZIEL4-0.
      shown.AppendShown(TrimmedRight(bytes.substr(0, image::kCallCapacity)));
      shown.Append('-');
      shown.AppendDecimal(image::SsidOf(static_cast<std::uint8_t>(bytes[image::kCallCapacity])));
      break;
  }
  return shown;
}

// Every byte, for two settings that differ but look the same.
TextLine AllBytes(std::string_view bytes) {
  TextLine shown("bytes \"");
  shown.AppendShown(bytes);
  shown.Append('"');
  return shown;
}

// A setting that one of the two releases does not have.
TextLine HeldByOneOnly(const Keyword& keyword, const ImageOfRelease& holder, bool holder_is_old,
                       const profiles::FirmwareProfile& other) {
  TextLine absent("(no ");
  absent.Append(keyword.word);
  absent.Append(" in release ");
  absent.Append(other.release);
  absent.Append(')');
  // The offset comes from the holder's placement; the other profile's placement is not asked for a
  // setting it lacks.
  TextLine held =
      Shown(keyword,
            FieldBytes(holder.image, patchfile::OffsetOf(keyword.setting, holder.profile.placement),
                       patchfile::WidthOf(keyword.form)));
  TextLine line(keyword.word);
  line.Append(": ");
  // The old side stays on the left whichever image holds the setting. With a new image alone
  // holding ZIEL: "ZIEL: (no ZIEL in release 1.22e) -> ZIEL4-0".
  line.Append(holder_is_old ? held.view() : absent.view());
  line.Append(" -> ");
  line.Append(holder_is_old ? absent.view() : held.view());
  return line;
}

}  // namespace

DumpText DiffSettings(const ImageOfRelease& old_image, const ImageOfRelease& new_image) {
  DumpText diff;
  // Profiles are compared by address, so both images of one release must refer to the same profile
  // object.
  if (&old_image.profile != &new_image.profile) {
    TextLine line("release: ");
    line.Append(old_image.profile.release);
    line.Append(" -> ");
    line.Append(new_image.profile.release);
    diff.Add(line);
  }
  for (const Keyword& keyword : patchfile::kKeywords) {
    bool in_old = !keyword.routes_only || old_image.profile.has_ziel_digi;
    bool in_new = !keyword.routes_only || new_image.profile.has_ziel_digi;
    if (!in_old && !in_new) continue;
    if (in_old != in_new) {
      diff.Add(in_old ? HeldByOneOnly(keyword, old_image, true, new_image.profile)
                      : HeldByOneOnly(keyword, new_image, false, old_image.profile));
      continue;
    }
    std::size_t width = patchfile::WidthOf(keyword.form);
    std::string_view was = FieldBytes(
        old_image.image, patchfile::OffsetOf(keyword.setting, old_image.profile.placement), width);
    std::string_view is = FieldBytes(
        new_image.image, patchfile::OffsetOf(keyword.setting, new_image.profile.placement), width);
    // Both views have the same width, so this compares the whole field, fill and end bytes
    // included.
    if (was == is) continue;
    TextLine line(keyword.word);
    if (keyword.form == ValueForm::kPassword) {
      line.Append(": differs");
      diff.Add(line);
      continue;
    }
    TextLine shown_was = Shown(keyword, was);
    TextLine shown_is = Shown(keyword, is);
    // The bytes are known to differ here, so equal texts would give a line with the same value on
    // both sides. Both sides switch to the full bytes together.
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
  // Parameter numbers start at 1 and include kParamCount.
  for (int n = 1; n <= image::kParamCount; ++n) {
    unsigned was = image::ParamValueIn(old_image.image, n);
    unsigned is = image::ParamValueIn(new_image.image, n);
    if (was == is) continue;
    TextLine line(patchfile::ParamKeyword(n).view());
    line.Append(' ');
    line.Append(image::Layout(n).name);
    line.Append(": ");
    line.AppendDecimal(was);
    line.Append(" -> ");
    line.AppendDecimal(is);
    diff.Add(line);
  }
  return diff;
}

}  // namespace diff
