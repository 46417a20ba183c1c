#include "command/check.h"

#include "command/dump.h"
#include "command/findings.h"
#include "patchfile/reader.h"

namespace check {

using dump::TextLine;
using output::Output;

void WriteFinding(Output& out, std::string_view name, unsigned line_number,
                  std::string_view finding) {
  // The name goes as it is, whatever its length: a line of its own would cut
  // it.
  out.Write(name);
  TextLine text;
  if (line_number != 0) {
    text.Append(':');
    text.AppendDecimal(line_number);
  }
  text.Append(": ");
  out.Write(text.view());
  out.Line(finding);
}

namespace {

class PrintedFindings final : public findings::FindingSink {
 public:
  PrintedFindings(std::string_view name, Output& out) : name_(name), out_(out) {}
  void Found(unsigned line_number, const findings::Finding& finding) override {
    WriteFinding(out_, name_, line_number, finding.text.view());
  }

 private:
  std::string_view name_;
  Output& out_;
};

}  // namespace

CheckFindings CheckPatchFile(platform::files::InputFile& file, const CheckRequest& request,
                             Output& out) {
  const profiles::FirmwareProfile& profile = request.profile;
  PrintedFindings printed(request.name, out);
  image::Settings scratch;  // what the lines set is not kept
  findings::FileFindings found =
      findings::FindInPatchFile(file, scratch, profile, printed, !request.file_findings);
  CheckFindings result{.refused = static_cast<int>(found.refused),
                       .mistyped = static_cast<int>(found.others),
                       .io_error = found.io_error};
  if (result.io_error != 0) return result;
  auto note = [&](std::string_view what) {
    printed.Found(0, {false, findings::FindingText(what)});
  };
  // For parmdump's users, who came from DOS, lines that end in line feeds
  // alone are worth a note; for a Linux user they are the rule.
  if (!request.file_findings && file.line_feed_passed && !file.carriage_return_passed) {
    note("its lines end in line feeds alone; the patchers read them as line ends");
  }
  if (request.for_patchers) {
    for (std::size_t i = 0; i < patchfile::kKeywords.size(); ++i) {
      const patchfile::Keyword& keyword = patchfile::kKeywords[i];
      bool set_or_absent =
          found.last_set.keywords[i] != 0 || (keyword.routes_only && !profile.has_ziel_digi);
      if (set_or_absent) continue;
      std::string_view written = keyword.setting == patchfile::Setting::kSsid   ? "SSID 0"
                                 : keyword.setting == patchfile::Setting::kZiel ? "ZIEL4-0"
                                 : keyword.setting == patchfile::Setting::kDigi ? "DIGI1-0"
                                                                                : "";
      if (written.empty()) continue;
      TextLine what("no line sets ");
      what.Append(keyword.word);
      what.Append("; ");
      what.Append(profile.program_name);
      what.Append(" writes ");
      what.Append(written);
      what.Append(" there");
      ++result.mistyped;
      note(what.view());
    }
  }
  return result;
}

}  // namespace check
