#include "tools/pack/Commands.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tools/pack/OutputFolder.h"
#include "tools/pack/PackReport.h"
#include "tools/pack/PackageCheck.h"
#include "tools/pack/PackageFiles.h"
#include "tools/pack/SourcePlan.h"
#include "tools/pack/TakeOver.h"
#include "tools/pack/TemporaryFolder.h"

namespace pack {
namespace {

constexpr const char* kProgram = "lumora-monitor-file-pack: ";

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Reports the run: the JSON document on standard output, or the summary
// there and the problems and notes on standard error.
int Finish(const PackReport& report, const CommandSettings& settings, int status) {
  if (settings.json) {
    Write(stdout, RenderJson(report));
    return status;
  }
  if (status == kSucceeded) Write(stdout, RenderSummary(report));
  const std::string problems = RenderProblems(report);
  if (!problems.empty()) Write(stderr, problems);
  return status;
}

bool AnyFailed(const std::vector<CheckResult>& checks) {
  for (const CheckResult& result : checks) {
    if (!result.failure.empty() || result.exitStatus != 0) return true;
  }
  return false;
}

// Whether `path` is `folder` or lies below it, as the system resolves both
// (the part of `path` not made yet taken as written).
bool Inside(const std::string& path, const std::string& folder) {
  std::error_code error;
  const std::filesystem::path inner = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const std::filesystem::path outer = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const auto [end, at] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return end == outer.end();
}

// Whether a signal that ends a run (held back while the packing works) has
// come.
bool SignalPending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&pending, signal) == 1) return true;
  }
  return false;
}

// The output folder named in the report: absolute, as the author may
// have given it relative.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace

int PackSource(const std::string& source, const std::string& package,
               const CommandSettings& settings) {
  std::string why = WhyNotOutputFolder(package);
  if (!why.empty()) {
    why += ": OUTPUT must not exist yet, or be an empty folder";
  } else if (Inside(package, source)) {
    // The next pack would take the package in as part of a model.
    why = package + " lies inside SOURCE: OUTPUT must lie elsewhere";
  }
  if (!why.empty()) {
    Write(stderr, kProgram + why + "\n");
    if (settings.json) Write(stdout, BadUsageJson(why));
    return kBadUsage;
  }
  PackReport report;
  report.command = "pack";
  report.source = Absolute(source);
  report.package = Absolute(package);
  report.outcome = "refused";
  report.checkReportsAreJson = settings.json;
  const std::optional<TreeNode> tree = ReadSource(source, report.problems);
  if (!tree) return Finish(report, settings, kRefused);
  std::optional<PackagePlan> plan = PlanPackage(*tree, report.problems);
  if (!plan) return Finish(report, settings, kRefused);
  report.plan = std::move(*plan);
  const std::optional<std::vector<OutputFile>> files =
      MakePackageFiles(report.plan, report.archiveBytes, report.problems);
  if (!files) return Finish(report, settings, kRefused);
  const std::string checkProgram = FindCheckProgram(settings.checkProgram);
  if (checkProgram.empty()) {
    report.problems.push_back(
        {"check-not-found", "lumora-monitor-file-check",
         "is neither beside this program nor on PATH: install it with the tool, or name it "
         "with --check"});
    return Finish(report, settings, kRefused);
  }

  // The check runs on a private copy of the package, made of the same bytes.
  const TemporaryFolder work;
  const std::string copy = work.path() + "/package";
  const std::string notWritten =
      work.path().empty() ? work.cause() : WriteOutputFolder(copy, *files);
  if (!notWritten.empty()) {
    report.problems.push_back(
        {"work-folder-unwritable", work.path(), "cannot hold a copy to check: " + notWritten});
    return Finish(report, settings, kRefused);
  }
  report.checks = RunChecks(checkProgram, copy, report.plan, work.path(), settings.json);
  if (AnyFailed(report.checks)) {
    report.outcome = "check-failed";
    return Finish(report, settings, kRefused);
  }
  // A signal held back meanwhile (see main) ends the packing here, before
  // OUTPUT is touched.
  if (SignalPending()) {
    report.problems.push_back({"interrupted", package, "is not written: the packing was interrupted"});
    return Finish(report, settings, kRefused);
  }
  const std::string failed = WriteOutputFolder(package, *files);
  if (!failed.empty()) {
    report.problems.push_back({"output-not-written", package, failed});
    return Finish(report, settings, kRefused);
  }
  report.outcome = "packed";
  return Finish(report, settings, kSucceeded);
}

int TakeOver(const std::string& package, const std::string& source,
             const CommandSettings& settings) {
  const std::string why = WhyNotOutputFolder(source);
  if (!why.empty()) {
    Write(stderr, kProgram + why + ": SOURCE must not exist yet, or be an empty folder\n");
    if (settings.json) Write(stdout, BadUsageJson(why + ": SOURCE must not exist yet, or be an empty folder"));
    return kBadUsage;
  }
  PackReport report;
  report.command = "from";
  report.source = Absolute(source);
  report.package = Absolute(package);
  report.outcome = "refused";
  report.checkReportsAreJson = settings.json;
  const TemporaryFolder work;
  if (work.path().empty()) {
    report.problems.push_back({"work-folder-unwritable", "", work.cause()});
    return Finish(report, settings, kRefused);
  }
  TakenSource taken;
  const TakeOverOutcome outcome =
      TakeOverPackage(report.package, work.path(), taken, report.problems);
  report.notes = taken.notes;
  if (outcome == TakeOverOutcome::kNotStaged) {
    report.outcome = "not-staged";
    // The check tells why the tool's steps fail, in the package folder itself.
    const std::string checkProgram = FindCheckProgram(settings.checkProgram);
    if (!checkProgram.empty()) {
      const CheckCase extractOnly{{"/ec"}, std::nullopt, StoreState::kEmpty};
      report.checks.push_back(RunCheck(checkProgram, report.package, PackagePlan{}, extractOnly,
                                       work.path() + "/check", settings.json));
    }
    return Finish(report, settings, kRefused);
  }
  if (outcome == TakeOverOutcome::kRefused) return Finish(report, settings, kRefused);
  report.plan = std::move(taken.plan);
  const std::string failed = WriteOutputFolder(report.source, taken.files);
  if (!failed.empty()) {
    report.problems.push_back({"output-not-written", source, failed});
    return Finish(report, settings, kRefused);
  }
  report.outcome = "taken-over";
  return Finish(report, settings, kSucceeded);
}

}  // namespace pack
