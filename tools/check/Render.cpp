/*
 * Turns a check Report into either a wrapped, optionally coloured text listing or a JSON document.
 * Both renderers pass each Line through InUtf8 before use and take the exit status from
 * ToolExitStatus. RenderText writes record lines, each product run with its lines and steps,
 * access lines and recorded messages, then a verdict built from translated templates. RenderJson
 * writes the same sections, plus each run's model installs, as JSON with hand-built indentation.
 */
#include "tools/check/Render.h"

#include <cstdio>

#include "platform/Language.h"
#include "platform/MessageNote.h"
#include "platform/NativePath.h"
#include "platform/ProductRecords.h"
#include "platform/TextEncoding.h"
#include "tools/check/JsonText.h"
#include "tools/check/Texts.h"
#include "tools/check/Wrap.h"

namespace check {
namespace {

// Objects and details come in the locale's character set; the report is
// built in UTF-8.
Line InUtf8(const Line& line) {
  Line converted = line;
  // Paths as the system writes them; entry names as the archive has them.
  const bool path = !line.code.starts_with("entry-");
  converted.object = platform::NarrowToUtf8(path ? platform::NativePath(line.object) : line.object);
  converted.detail = platform::NarrowToUtf8(line.detail);
  converted.profile = platform::NarrowToUtf8(line.profile);
  converted.monitorFile = platform::NarrowToUtf8(line.monitorFile);
  converted.packageFolder = platform::NarrowToUtf8(line.packageFolder);
  // A cause in the report's language; its detail (after a tab: the
  // parser's words) as it stands.
  const std::string cause = platform::NarrowToUtf8(line.cause);
  // The part before a tab is a message key and is translated, and the part after it is appended
  // unchanged. So "key\tunexpected token" renders as the translated key, a colon and "unexpected
  // token", while an empty cause stays empty.
  const std::size_t tab = cause.find('\t');
  converted.cause = cause.empty() ? "" : Translated(cause.substr(0, tab).c_str());
  if (tab != std::string::npos) converted.cause += ": " + cause.substr(tab + 1);
  return converted;
}

const char* KindName(LineKind kind) {
  switch (kind) {
    case LineKind::kInfo: return "info";
    case LineKind::kNote: return "note";
    case LineKind::kProblem: return "problem";
  }
  return "info";
}

const char* NoteName(platform::MessageNote note) {
  switch (note) {
    case platform::MessageNote::kNone: return "";
    case platform::MessageNote::kSeeTheCheck: return "see-the-check";
    case platform::MessageNote::kNothingInstalled: return "nothing-installed";
    case platform::MessageNote::kOnlyUnpacked: return "only-unpacked";
  }
  return "";
}

struct Style {
  bool on;
  // Wraps the text in an ANSI sequence whose code is the parameter list, such as "1;31" for bold
  // red, followed by a reset. With colour off the text is returned unchanged.
  std::string Paint(const std::string& text, const char* code) const {
    return on ? std::string("\x1b[") + code + "m" + text + "\x1b[0m" : text;
  }
};

void AppendLine(std::string& out, const Line& raw, const Style& style, const std::string& indent) {
  const Line line = InUtf8(raw);
  std::string marker = "- ";
  // Problems and notes replace the dash with a translated, coloured word, while info lines keep
  // the dash.
  if (line.kind == LineKind::kProblem) marker = style.Paint(Translated(word::kProblem), "1;31") + " ";
  if (line.kind == LineKind::kNote) marker = style.Paint(Translated(word::kNote), "33") + " ";
  out += indent + marker + LineText(line, /*marked=*/true) + "\n";
  const std::string remedy = LineRemedy(line, /*marked=*/true);
  // A remedy is shown only under notes and problems.
  if (!remedy.empty() && line.kind != LineKind::kInfo) {
    out += indent + "  " + Translated(word::kWhatToDo) + " " + remedy + "\n";
  }
}

std::string JsonLine(const Line& raw) {
  const Line line = InUtf8(raw);
  const std::string text = LineText(line);
  // Where the text gives the detail in brackets as the cause (a system error,
  // the parser's words), the cause field says it too.
  const std::string cause =
      line.cause.empty() && !line.detail.empty() && text.find("(" + line.detail + ")") != std::string::npos
          ? line.detail
          : line.cause;
  return "{\"kind\": " + Json(KindName(line.kind)) + ", \"code\": " + Json(line.code) +
         ", \"object\": " + Json(line.object) + ", \"detail\": " + Json(line.detail) +
         ", \"cause\": " + Json(cause) + ", \"text\": " + Json(text) +
         ", \"remedy\": " + Json(LineRemedy(line)) + "}";
}

std::string JsonLines(const std::vector<Line>& lines, const std::string& indent) {
  // An empty list is written inline as []. Otherwise each object goes on its own line, indented
  // two spaces past indent, with a comma after all but the last.
  if (lines.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += indent + "  " + JsonLine(lines[i]) + (i + 1 < lines.size() ? ",\n" : "\n");
  }
  return out + indent + "]";
}

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
  // Only the first occurrence of the placeholder is replaced.
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

// A blank line, then the heading on a line of its own.
void AppendHeading(std::string& out, const std::string& heading) {
  out.push_back('\n');
  out.append(heading);
  out.push_back('\n');
}

std::string SwitchesText(const std::vector<std::string>& switches) {
  if (switches.empty()) return Translated(word::kNone);
  std::string text;
  for (const std::string& item : switches) text += (text.empty() ? "" : " ") + item;
  return text;
}

}  // namespace

int ToolExitStatus(const Report& report) {
  // Tool results 0 and 1 pass through, and any other value, including a negative one, becomes 255.
  if (report.toolResult == 0) return 0;
  return report.toolResult == 1 ? 1 : 255;
}

std::string RenderText(const Report& report, const RenderSettings& settings) {
  const Style style{settings.colour};
  std::string out;
  out += style.Paint(Translated(word::kCheckOf), "1") + " " + platform::NarrowToUtf8(settings.packageFolder) +
         " (" + Translated(word::kSwitches) + " " + SwitchesText(settings.switches) + ")\n";

  AppendHeading(out, style.Paint(Translated(word::kProductRecords), "1"));
  for (const Line& line : report.surroundings) AppendLine(out, line, style, "  ");

  for (const ProductRun& run : report.runs) {
    // A product without records runs only for an extract-only switch, and
    // then has neither location nor version.
    if (run.installLocation.empty()) {
      // Without records, the heading says why: the not-in-records text when no switch was given,
      // and the extract-only text otherwise.
      AppendHeading(out, style.Paint(run.product, "1") + ": " +
                             Translated(settings.switches.empty() ? word::kNotInRecords : word::kExtractOnlyWithout));
    } else {
      AppendHeading(out, style.Paint(run.product + " " + run.version, "1") + ", " + Translated(word::kInstallLocation) +
                             " " + platform::NarrowToUtf8(run.installLocation));
    }
    for (const Line& line : run.lines) AppendLine(out, line, style, "  ");
    for (const Step& step : run.steps) {
      // A step that did not end is shown uncoloured, a successful one green and a failed one bold
      // red.
      const std::string outcome = !step.ended     ? Translated(word::kDoesNotEnd)
                                  : step.succeeded ? style.Paint(Translated(word::kSucceeds), "32")
                                                   : style.Paint(Translated(word::kFails), "1;31");
      out += "  " + Translated(step.name.c_str()) + ": " + outcome + "\n";
      for (const Line& line : step.lines) AppendLine(out, line, style, "    ");
    }
  }
  if (report.runs.empty()) AppendHeading(out, Translated(word::kNoRun));

  AppendHeading(out, style.Paint(Translated(word::kAccess), "1"));
  for (const Line& line : report.access) AppendLine(out, line, style, "  ");

  if (!report.messages.empty()) {
    AppendHeading(out, style.Paint(Translated(word::kMessages), "1"));
    for (const platform::RecordedMessage& message : report.messages) {
      const std::string icon = message.icon == platform::MessageIcon::kError ? Translated(word::kError) : Translated(word::kInformation);
      std::string text = platform::NarrowToUtf8(message.text);
      // Each line after a line feed is indented four spaces to sit under the message text. A line
      // feed at the end or right before another line feed gets no indent, so blank lines stay
      // empty: "a\n\nb" becomes "a\n\n    b".
      for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] != '\n') text.insert(at + 1, "    ");
      }
      out += "  " + icon + ": " + text + "\n";
      // What the Linux forms add after the text.
      const std::string note =
          platform::MessageNoteText(message.note, platform::LanguageSettingOfEnvironment(),
                                    platform::RecordsFolderFromEnvironment());
      if (!note.empty()) out += "    " + note + "\n";
    }
  }

  out += "\n";
  const int status = ToolExitStatus(report);
  // The failure template is used only when the status is non-zero and a failed step is named;
  // either template may hold the {status}, {step} and {product} placeholders.
  std::string verdict = status == 0 || report.failedStep.empty()
                            ? Translated(word::kVerdictSuccess)
                            : Translated(word::kVerdictFailure);
  Replace(verdict, "{status}", std::to_string(status));
  Replace(verdict, "{step}", report.failedStep.empty() ? "" : Translated(report.failedStep.c_str()));
  Replace(verdict, "{product}", report.failedProduct);
  out += style.Paint(verdict, status == 0 ? "1;32" : "1;31") + "\n";
  out += Translated(word::kUnknowable) + "\n";
  // The whole assembled text is wrapped once, at settings.width.
  return Wrapped(out, settings.width);
}

std::string RenderJson(const Report& report, const RenderSettings& settings) {
  std::string out = "{\n";
  out += "  \"schema\": 1,\n";
  out += "  \"packageFolder\": " + Json(platform::NarrowToUtf8(settings.packageFolder)) + ",\n";
  out += "  \"switches\": [";
  for (std::size_t i = 0; i < settings.switches.size(); ++i) out += (i ? ", " : "") + Json(settings.switches[i]);
  out += "],\n";
  out += "  \"records\": " + JsonLines(report.surroundings, "  ") + ",\n";
  out += "  \"runs\": [";
  for (std::size_t r = 0; r < report.runs.size(); ++r) {
    const ProductRun& run = report.runs[r];
    // A comma goes before every element but the first. The closing bracket moves to its own line
    // only when the array had elements, so an empty array prints as [].
    out += std::string(r ? "," : "") + "\n    {\n";
    out += "      \"product\": " + Json(run.product) + ",\n";
    out += "      \"version\": " + Json(run.version) + ",\n";
    out += "      \"installLocation\": " + Json(platform::NarrowToUtf8(run.installLocation)) + ",\n";
    out += "      \"lines\": " + JsonLines(run.lines, "      ") + ",\n";
    out += "      \"steps\": [";
    for (std::size_t s = 0; s < run.steps.size(); ++s) {
      const Step& step = run.steps[s];
      out += std::string(s ? "," : "") + "\n        {\"name\": " + Json(step.name) + ", \"outcome\": " +
             Json(!step.ended ? "not-ended" : step.succeeded ? "succeeded" : "failed") +
             ", \"lines\": " + JsonLines(step.lines, "        ") + "}";
    }
    out += run.steps.empty() ? "],\n" : "\n      ],\n";
    out += "      \"installs\": [";
    for (std::size_t i = 0; i < run.installs.size(); ++i) {
      const ModelInstall& install = run.installs[i];
      out += std::string(i ? "," : "") + "\n        {\"model\": " + Json(platform::NarrowToUtf8(install.model)) +
             ", \"profileVersion\": " + (install.profileVersion == "-" ? std::string("null") : install.profileVersion) +
             ", \"folder\": " + Json(platform::NarrowToUtf8(install.folder)) + ", " +
             ModelFilesJson(install.contents) + "}";
    }
    out += run.installs.empty() ? "]\n" : "\n      ]\n";
    out += "    }";
  }
  out += report.runs.empty() ? "],\n" : "\n  ],\n";
  out += "  \"access\": " + JsonLines(report.access, "  ") + ",\n";
  out += "  \"messages\": [";
  for (std::size_t m = 0; m < report.messages.size(); ++m) {
    const platform::RecordedMessage& message = report.messages[m];
    out += std::string(m ? ", " : "") + "{\"icon\": " +
           Json(message.icon == platform::MessageIcon::kError ? "error" : "information") +
           ", \"caption\": " + Json(platform::NarrowToUtf8(message.caption)) +
           ", \"text\": " + Json(platform::NarrowToUtf8(message.text)) + ", \"note\": " + Json(NoteName(message.note)) +
           "}";
  }
  out += "],\n";
  const int status = ToolExitStatus(report);
  out += "  \"verdict\": {\"exitStatus\": " + std::to_string(status) + ", \"failedProduct\": " +
         Json(report.failedProduct) + ", \"failedStep\": " + Json(report.failedStep) + "},\n";
  // The unknowable list is fixed, so every report names disk space and concurrent runs.
  out += "  \"unknowable\": [\"disk-space\", \"concurrent-runs\"]\n";
  out += "}\n";
  return out;
}

}  // namespace check
