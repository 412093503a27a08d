#include "app/RunAccount.h"

#include <array>
#include <string_view>

#include "job/Catalogue.h"
#include "job/ProfileStore.h"
#include "platform/NativePath.h"
#include "xml/DOMExplorer.h"

namespace app {
namespace {

// What a step says on its way when nothing goes wrong, or of what it merely
// passes over: never the failure of a run.
bool IsProgress(std::string_view code) {
  constexpr std::array<std::string_view, 17> kProgress = {
      "model-selected",        "model-up-to-date",          "model-incompatible",
      "model-replaced",        "model-installed-new",       "model-replaced-by-content",
      "model-replaced-by-renames", "model-placed-by-content", "leftover-found",
      "leftover-mark-foreign", "old-folder-stays",          "staging-folder-made",
      "profile-staging",       "monitor-file-checked",      "entry-unpacked",
      "entry-filtered-out",    "run-in-progress"};
  for (std::string_view progress : kProgress) {
    if (code == progress) return true;
  }
  return false;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Whether a refusal of the system on `refused` explains a problem with
// `object`: the same path, one lies within the other (a file of a copy, a
// folder on the way), or both stand in one folder (the transient names
// beside a model's folder).
bool Concerns(const std::string& refused, const std::string& object) {
  const std::string a = platform::PlainNativePath(refused);
  const std::string b = platform::PlainNativePath(object);
  if (a.empty() || b.empty()) return false;
  const auto within = [](const std::string& longer, const std::string& shorter) {
    return longer.size() > shorter.size() && longer.starts_with(shorter) && longer[shorter.size()] == '/';
  };
  const std::string parent = ParentOf(a);
  return a == b || within(a, b) || within(b, a) || (!parent.empty() && parent == ParentOf(b));
}

}  // namespace

RunAccount::RunAccount(platform::Host& host, std::string user, std::string sudoUser)
    : host_(host), user_(std::move(user)), sudoUser_(std::move(sudoUser)) {}

void RunAccount::Take(const platform::Explanation& explanation) {
  if (reading_) return;
  const std::string_view code = explanation.code;
  if (code == "run-begin") return Begin(explanation);
  if (!running_) return;
  if (code == "run-end") return End(explanation.detail != "1");
  if (code == "host-refused" || code == "xml-refused") {
    // A parser's problem says its cause first, its figures after a tab.
    pending_ = Refusal{explanation.object, explanation.detail.substr(0, explanation.detail.find('\t'))};
    return;
  }
  if (code == "step-begin") {
    step_ = explanation.object;
    pending_.reset();
    problem_.reset();
    return;
  }
  if (code == "step-end") {
    if (explanation.detail != "1" && !failure_) {
      failedStep_ = step_;
      failure_ = problem_ ? *problem_ : Problem{};
    }
    pending_.reset();
    return;
  }
  if (code == "model-selected") {
    // The catalogued version, then the installed one ("-": none read).
    const std::string installed = explanation.detail.substr(explanation.detail.find(' ') + 1);
    installedBefore_[explanation.object] = installed == "-" ? "unreadable" : installed;
  } else if (code == "model-replaced" || code == "model-installed-new") {
    const std::string& name = explanation.detail;
    const auto found = installedBefore_.find(name);
    std::string before = found != installedBefore_.end() ? found->second : "unreadable";
    if (code == "model-installed-new") before = "none";
    installed_.push_back({name, before, explanation.object});
  }
  if (!IsProgress(code)) NoteProblem(explanation);
  pending_.reset();
}

void RunAccount::Begin(const platform::Explanation& explanation) {
  running_ = true;
  product_ = explanation.object;
  location_.assign(explanation.detail, 0, explanation.detail.find('\n'));
  package_.clear();
  if (!host_.CurrentDirectory(package_)) package_.assign(1, '.');
  step_.clear();
  installedBefore_.clear();
  installed_.clear();
  pending_.reset();
  problem_.reset();
  failure_.reset();
  failedStep_.clear();
}

void RunAccount::NoteProblem(const platform::Explanation& explanation) {
  std::optional<Refusal> refusal;
  if (pending_ && Concerns(pending_->object, explanation.object)) refusal = pending_;
  // A problem the system explains outweighs one the logic found alone.
  if (problem_ && (problem_->refusal || !refusal)) return;
  problem_ = Problem{std::string(explanation.code), explanation.object, refusal};
}

std::string RunAccount::VersionAfter(const std::string& name) {
  reading_ = true;
  DOMExplorer xml(host_);
  const bool loaded = xml.Load(job::InstalledMonitorType(location_, name)) != 0;
  const std::string version = loaded ? std::to_string(job::ReadProfileVersion(xml)) : "unreadable";
  reading_ = false;
  return version;
}

void RunAccount::End(bool failed) {
  running_ = false;
  if (installed_.empty() && !failed) return;
  AccountRecord record;
  record.failed = failed;
  record.product = product_;
  record.package = package_;
  // Without a known install location there is no store.
  if (!location_.empty()) record.store = platform::PlainNativePath(job::MakerFolder(location_));
  record.user = user_;
  record.sudoUser = sudoUser_;
  if (failed) {
    // A run that failed before any step: its package folder's lock was
    // not to be had.
    record.step = failedStep_.empty() ? "LockFolder" : failedStep_;
    if (failure_) {
      record.code = failure_->code;
      record.object = platform::PlainNativePath(failure_->object);
      if (failure_->refusal) {
        // What the system refused is a path; one below the package folder
        // is named from there.
        record.object = platform::PlainNativePath(failure_->refusal->object);
        if (record.object == ".") record.object = package_;
        if (!record.object.starts_with('/')) record.object = std::string(package_).append("/").append(record.object);
        record.reason = failure_->refusal->reason;
      }
    }
    if (failedStep_.empty() && pending_) {
      record.object = package_;
      record.reason = pending_->reason;
    }
  }
  // What the store holds after, as the next run reads it: each installed
  // folder is a copy of the model's staged folder.
  for (const Installed& model : installed_) {
    record.models.push_back({model.name, model.before, VersionAfter(model.name)});
  }
  host_.WriteSystemLog(failed, FormatRecord(record));
}

}  // namespace app
