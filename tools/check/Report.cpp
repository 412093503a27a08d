#include "tools/check/Report.h"

#include <algorithm>

#include <cerrno>
#include <cstring>

#include "platform/NativePath.h"
#include "tools/check/Texts.h"

namespace check {
namespace {

// Whether a refusal about `refused` tells about `object`: the same path, or
// one of them lies on the other's way (a folder that could not be made on
// the way to the one asked for, an entry's file below the staging folder).
bool Concerns(const std::string& refused, const std::string& object) {
  const std::string a = platform::PlainNativePath(refused);
  const std::string b = platform::PlainNativePath(object);
  if (a.empty() || b.empty()) return false;
  const auto within = [](const std::string& longer, const std::string& shorter) {
    return longer.size() > shorter.size() &&
           ((longer.starts_with(shorter) && longer[shorter.size()] == '/') ||
            (longer.ends_with(shorter) && longer[longer.size() - shorter.size() - 1] == '/'));
  };
  return a == b || within(a, b) || within(b, a);
}

}  // namespace

namespace {

// A problem whose cause tells more than its code: the package description
// that is missing, not well-formed, or not UTF-8, each with its own remedy.
// The cause's detail (after a tab) becomes the line's detail.
void Refine(Line& line) {
  // Its text says why: the folder is there.
  if (line.code == "staging-folder-left") line.cause.clear();
  if (line.code != "description-unreadable") return;
  const std::size_t tab = line.cause.find('\t');
  const std::string cause = line.cause.substr(0, tab);
  const std::string detail = tab == std::string::npos ? "" : line.cause.substr(tab + 1);
  if (cause == "not UTF-8, and it declares no other encoding" && !detail.empty()) {
    line.code = "description-not-utf8";
  } else if (cause == "not well-formed XML" && !detail.empty()) {
    line.code = "description-not-well-formed";
  } else if (cause == std::strerror(ENOENT)) {
    line.code = "description-missing";
  } else {
    return;
  }
  line.detail = detail;
  line.cause.clear();
}

}  // namespace

void ReportBuilder::Add(Line line) {
  line.kind = KindOf(line.code);
  line.packageFolder = packageFolder_;
  if (line.code.starts_with("entry-") || line.code.starts_with("archive-") || line.code.starts_with("monitor-file-")) {
    line.profile = profile_;
    line.monitorFile = monitorFile_;
  } else if (line.code == "model-not-staged") {
    line.profile = line.detail;
  } else if (line.code == "model-reinstalled-every-run") {
    // The figures, then the model's profile on a line of its own.
    const std::size_t newline = line.detail.find('\n');
    if (newline != std::string::npos) {
      line.profile = line.detail.substr(newline + 1);
      line.detail.erase(newline);
    }
  }
  if (line.monitorFile.empty() && !line.profile.empty()) {
    const auto found = monitorFiles_.find(line.profile);
    if (found != monitorFiles_.end()) line.monitorFile = found->second;
  }
  if (line.kind == LineKind::kProblem) {
    for (auto it = refusals_.rbegin(); it != refusals_.rend(); ++it) {
      if (Concerns(it->object, line.object)) {
        line.cause = it->cause;
        break;
      }
    }
    refusals_.clear();
    Refine(line);
    line.kind = KindOf(line.code);
  }
  if (report_.runs.empty()) {
    report_.surroundings.push_back(std::move(line));
    return;
  }
  ProductRun& run = report_.runs.back();
  std::vector<Line>& lines = run.steps.empty() || run.steps.back().ended ? run.lines : run.steps.back().lines;
  // What the logic meets twice (a leftover it settles before the store's
  // work and again before its model's) is said once.
  for (const Line& earlier : lines) {
    if (earlier.code == line.code && earlier.object == line.object && earlier.detail == line.detail) return;
  }
  const auto refusedBySystem = [](const Line& l) {
    return l.code == "attribute-refuses" || l.code == "read-only-mount" || l.code == "mount-point";
  };
  if (line.kind == LineKind::kProblem && !refusedBySystem(line)) {
    line.causedAbove = std::any_of(lines.begin(), lines.end(), refusedBySystem);
  }
  lines.push_back(std::move(line));
}

void ReportBuilder::Take(const platform::Explanation& explanation) {
  const std::string code(explanation.code);
  if (code == "host-refused" || code == "xml-refused") {
    refusals_.push_back({explanation.object, explanation.detail});
    return;
  }
  if (code == "run-begin") {
    ProductRun run;
    run.product = explanation.object;
    const std::size_t newline = explanation.detail.find('\n');
    run.installLocation = explanation.detail.substr(0, newline);
    run.version = newline == std::string::npos ? "" : explanation.detail.substr(newline + 1);
    report_.runs.push_back(std::move(run));
    refusals_.clear();
    return;
  }
  // The report needs no mark of a run's end: the next run, or the end of
  // the stream, ends it.
  if (code == "run-end") return;
  if (code == "step-begin" && !report_.runs.empty()) {
    report_.runs.back().steps.push_back(Step{explanation.object, false, false, {}});
    refusals_.clear();
    return;
  }
  if (code == "step-end" && !report_.runs.empty() && !report_.runs.back().steps.empty()) {
    Step& step = report_.runs.back().steps.back();
    step.ended = true;
    step.succeeded = explanation.detail == "1";
    // Only problems fail a run: what went wrong in a step that succeeded
    // (an old folder that stays, a leftover of another model) is a note.
    if (step.succeeded) {
      for (Line& line : step.lines) {
        if (line.kind == LineKind::kProblem) line.kind = LineKind::kNote;
      }
    }
    if (!step.succeeded && report_.failedStep.empty()) {
      report_.failedProduct = report_.runs.back().product;
      report_.failedStep = step.name;
    }
    refusals_.clear();
    return;
  }
  if (code == "model-files" && !report_.runs.empty()) {
    ModelInstall install{explanation.object, "", "-", {}};
    if (DecodeModelFiles(explanation.detail, install.folder, install.contents)) {
      report_.runs.back().installs.push_back(std::move(install));
    }
    return;
  }
  if (code == "model-profile-after" && !report_.runs.empty()) {
    for (ModelInstall& install : report_.runs.back().installs) {
      if (install.model == explanation.object) install.profileVersion = explanation.detail;
    }
  }
  if (code == "profile-staging") {
    profile_ = explanation.detail;
    monitorFile_ = explanation.object;
    monitorFiles_[profile_] = monitorFile_;
  }
  Add(Line{LineKind::kInfo, code, explanation.object, explanation.detail, "", "", "", ""});
}

}  // namespace check
