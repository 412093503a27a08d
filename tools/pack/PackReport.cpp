/*
 * Renders a PackReport in three forms. RenderJson builds one JSON document by string concatenation
 * with fixed indentation, and ChecksJson fills its "checks" array. RenderSummary and
 * RenderProblems write text for a person, wrapped by Folded and with names escaped by Printable.
 * BadUsageJson builds the short document for bad usage. Models are matched to profiles by profile
 * name, and profiles to archiveBytes by index.
 */
#include "tools/pack/PackReport.h"

#include <cstdio>

#include "platform/TextEncoding.h"
#include "tools/check/JsonText.h"

namespace pack {
namespace {

constexpr std::size_t kColumns = 100;

// `text` broken at blanks into lines of at most kColumns (a word longer than
// that stays whole), the first line after `first`, the others after `rest`.
std::string Folded(const std::string& text, const std::string& first, const std::string& rest) {
  // Widths are counted in bytes, and a line's prefix counts toward kColumns. Example: a line of 96
  // bytes and a word of 4 give 96 + 1 + 4 = 101, so the word starts a new line after `rest`. Empty
  // text gives just `first` and a newline.
  std::string out;
  std::string line = first;
  bool lineHasWord = false;
  std::size_t at = 0;
  while (at < text.size()) {
    // With no further blank, find returns npos, which min clamps to the end, so the last word runs
    // to the end of the text; the following `at = end + 1` then ends the loop.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // The first word of a line is never moved on, so a word longer than a line is kept whole on a
    // line of its own.
    if (lineHasWord && line.size() + 1 + word.size() > kColumns) {
      out += line + "\n";
      line = rest;
      lineHasWord = false;
    }
    line += (lineHasWord ? " " : "") + word;
    lineHasWord = true;
    at = end + 1;
  }
  return out + line + "\n";
}

std::string Indented(const std::string& text, const std::string& indent) {
  std::string out;
  std::size_t at = 0;
  // Each line of `text` gets `indent`. A final newline adds no empty line: "a\nb\n" gives "    a\n
  // b\n". Empty text gives "".
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out += indent + text.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

// A name as a terminal can show it: control characters, and in a name that
// is not UTF-8 every byte above ASCII, as \xNN.
std::string Printable(const std::string& name) {
  // Whether the name is accepted as UTF-8 is decided once for the whole name; only then may bytes
  // above 0x7F pass through unescaped.
  const bool utf8 = platform::ConvertsFrom(name, "UTF-8");
  std::string shown;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80)) {
      char escape[8];
      // A tab becomes \x09 and DEL becomes \x7F. Four characters and a terminator fit in `escape`.
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string JsonOrNull(const std::string& text) {
  // An empty text is written as null, so an empty field and an absent one read the same to a
  // script.
  return text.empty() ? "null" : check::Json(text);
}

std::string StoresWord(const CheckCase& check) {
  // "none" stands for the extract-only case, in which no product is installed.
  if (!check.installed) return "none";
  return check.store == StoreState::kEmpty ? "empty" : "older";
}

// A check counts as failed when it could not be run at all or when it exited with a status other
// than 0.
bool Failed(const CheckResult& result) { return !result.failure.empty() || result.exitStatus != 0; }

std::string ChecksJson(const PackReport& report) {
  std::string out = "[";
  for (std::size_t i = 0; i < report.checks.size(); ++i) {
    const CheckResult& result = report.checks[i];
    // The check's own report is pasted in unchanged, so it is used only when the checks were asked
    // for JSON, the check ran, it exited with 0 or 1, and it printed something; every other case
    // writes null.
    const bool fullReport = report.checkReportsAreJson && result.failure.empty() &&
                            (result.exitStatus == 0 || result.exitStatus == 1) &&
                            !result.report.empty();
    // A comma goes before every element but the first. With no checks the array is "[]"; otherwise
    // the closing bracket gets a line of its own.
    out += std::string(i == 0 ? "" : ",") +
           "\n    {\"description\": " + check::Json(Describe(result.check)) + ", \"switches\": [";
    for (std::size_t s = 0; s < result.check.switches.size(); ++s) {
      out += std::string(s == 0 ? "" : ", ") + check::Json(result.check.switches[s]);
    }
    out += "], \"mainProduct\": " +
           JsonOrNull(result.check.installed ? result.check.installed->main : "") +
           ", \"secondProduct\": " +
           JsonOrNull(result.check.installed ? result.check.installed->second : "") +
           ", \"stores\": " + check::Json(StoresWord(result.check)) +
           ", \"exitStatus\": " + std::to_string(result.exitStatus) +
           ", \"failure\": " + JsonOrNull(result.failure) +
           ", \"errors\": " + JsonOrNull(result.errors) +
           ",\n     \"report\": " + (fullReport ? result.report : "null") + "}";
  }
  return out + (report.checks.empty() ? "]" : "\n  ]");
}

}  // namespace

std::string RenderJson(const PackReport& report) {
  // Each array below follows the same pattern as ChecksJson: "[]" when empty, otherwise one
  // element per line and the closing bracket on a line of its own.
  std::string out = "{\n  \"schema\": 1,\n";
  out += "  \"command\": " + check::Json(report.command) + ",\n";
  out += "  \"source\": " + check::Json(report.source) + ",\n";
  out += "  \"package\": " + check::Json(report.package) + ",\n";
  out += "  \"outcome\": " + check::Json(report.outcome) + ",\n";
  out += "  \"problems\": [";
  for (std::size_t i = 0; i < report.problems.size(); ++i) {
    const Problem& problem = report.problems[i];
    out += std::string(i == 0 ? "" : ",") + "\n    {\"code\": " + check::Json(problem.code) +
           ", \"object\": " + check::Json(problem.object) +
           ", \"text\": " + check::Json(problem.text) + "}";
  }
  out += report.problems.empty() ? "],\n" : "\n  ],\n";
  out += "  \"notes\": [";
  for (std::size_t i = 0; i < report.notes.size(); ++i) {
    out += std::string(i == 0 ? "" : ",") + "\n    " + check::Json(report.notes[i]);
  }
  out += report.notes.empty() ? "],\n" : "\n  ],\n";
  out += "  \"profiles\": [";
  for (std::size_t p = 0; p < report.plan.profiles.size(); ++p) {
    const PlannedProfile& profile = report.plan.profiles[p];
    out += std::string(p == 0 ? "" : ",") + "\n    {\"name\": " + check::Json(profile.name) +
           ", \"monitorFile\": " + check::Json(profile.monitorFile) + ", \"archiveBytes\": " +
           (p < report.archiveBytes.size() ? std::to_string(report.archiveBytes[p]) : "null") +
           ", \"models\": [";
    bool first = true;
    // Every model is scanned once per profile. A model whose profile name matches no profile
    // appears under none.
    for (const PlannedModel& model : report.plan.models) {
      if (model.profile != profile.name) continue;
      out += std::string(first ? "" : ", ") + "{\"name\": " + check::Json(model.name) +
             ", \"version\": " + std::to_string(model.version) + "}";
      first = false;
    }
    out += "]}";
  }
  out += report.plan.profiles.empty() ? "],\n" : "\n  ],\n";
  out += "  \"checks\": " + ChecksJson(report) + "\n}\n";
  return out;
}

std::string RenderSummary(const PackReport& report) {
  std::string out;
  // For "from", the direction is reversed: the package is taken over into the source.
  if (report.command == "from") {
    out += Folded(
        "Took over the package " + report.package + " into the source " + report.source + ":", "",
        "  ");
  } else {
    out += Folded("Packed " + report.source + " into " + report.package + ":", "", "  ");
  }
  for (std::size_t p = 0; p < report.plan.profiles.size(); ++p) {
    const PlannedProfile& profile = report.plan.profiles[p];
    std::string models;
    for (const PlannedModel& model : report.plan.models) {
      if (model.profile != profile.name) continue;
      models +=
          (models.empty() ? "" : ", ") + model.name + " version " + std::to_string(model.version);
    }
    // For "from" the line starts with the profile's folder name and a slash; for "pack" it starts
    // with the profile's monitor file.
    const std::string where = report.command == "from" ? profile.name + "/" : profile.monitorFile;
    const std::string size =
        p < report.archiveBytes.size()
            ? "; an archive of " + std::to_string(report.archiveBytes[p]) + " bytes"
            : "";
    out += Folded(where + ": " + models + size, "  ", "      ");
  }
  // The checks are listed only when they were run. The summary is written for runs that succeeded,
  // so it states that they passed.
  if (!report.checks.empty()) {
    out += "Checked with lumora-monitor-file-check: the run would succeed\n";
    for (const CheckResult& result : report.checks)
      out += Folded(Describe(result.check), "  - ", "    ");
  }
  return out;
}

std::string RenderProblems(const PackReport& report) {
  std::string out;
  const std::string from = report.command == "from" ? report.package : report.source;
  const std::string into = report.command == "from" ? report.source : report.package;
  // Only these three outcomes get a heading. For any other outcome, the problems, failed checks
  // and notes are still listed.
  if (report.outcome == "refused") {
    out += Folded(from + " is refused; nothing was written to " + into + ":",
                  "lumora-monitor-file-pack: ", "  ");
  } else if (report.outcome == "check-failed") {
    out += Folded(
        "the check finds that a run of the tool would fail on the package; nothing was written "
        "to " +
            into + ":",
        "lumora-monitor-file-pack: ", "  ");
  } else if (report.outcome == "not-staged") {
    out += Folded("the tool's own steps fail on the package " + from + "; nothing was written to " +
                      into + ":",
                  "lumora-monitor-file-pack: ", "  ");
  }
  for (const Problem& problem : report.problems) {
    out += Folded(Printable(problem.object) + ": " + Printable(problem.text), "  ", "      ");
  }
  for (const CheckResult& result : report.checks) {
    if (!Failed(result)) continue;
    // The reason the check could not run takes precedence; otherwise the exit status is shown, for
    // example "exit status 2".
    const std::string status = !result.failure.empty()
                                   ? result.failure
                                   : "exit status " + std::to_string(result.exitStatus);
    out += Folded(Describe(result.check) + ": " + status, "  Check, ", "      ");
    // The check's standard output, then its standard error, each line indented by four blanks.
    out += Indented(result.report + result.errors, "    ");
  }
  for (const std::string& note : report.notes) out += Folded(note, "note: ", "      ");
  return out;
}

std::string BadUsageJson(const std::string& why) {
  // The same "schema" number as RenderJson, so a script can read both documents the same way.
  return "{\n  \"schema\": 1,\n  \"outcome\": \"bad-usage\",\n  \"reason\": " + check::Json(why) + "\n}\n";
}

}  // namespace pack
