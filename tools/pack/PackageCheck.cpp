/*
 * Plans and runs lumora-monitor-file-check on a package. CheckCases builds one extract-only case,
 * plus two cases (empty store, older models) for each pairing of the lowest supported versions of
 * the two products. FindCheckProgram finds the program. RunCheck builds a simulated installation
 * in a work folder, passes its records through LUMORA_PRODUCT_RECORDS, and runs the check in the
 * package folder. RunChecks runs every case, each in its own numbered folder.
 */
#include "tools/pack/PackageCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "job/HostProduct.h"
#include "job/NumberScan.h"
#include "job/SupportedRange.h"
#include "tools/pack/ChildProcess.h"

namespace pack {
namespace {

constexpr const char* kCheckName = "lumora-monitor-file-check";

std::string VersionText(const job::VersionTriple& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.build);
}

// The lowest version of the product each model supports, distinct, in
// ascending order.
std::vector<std::string> LowestSupported(const PackagePlan& plan, const std::string& productWord) {
  // The std::set removes duplicates and keeps versions in ascending order. A model with no range
  // for the product still adds the default minimum of a job::SupportedRange.
  std::set<job::VersionTriple> versions;
  for (const PlannedModel& model : plan.models) {
    job::SupportedRange range;
    for (const SupportRangeText& text : model.ranges) {
      if (text.software == productWord) job::ScanVersion(text.min, range.min);
    }
    versions.insert(range.min);
  }
  std::vector<std::string> texts;
  for (const job::VersionTriple& version : versions) texts.push_back(VersionText(version));
  // A plan with no models still yields one version, so the callers' lists are never empty.
  if (texts.empty()) texts.push_back(VersionText(job::kLowestVersion));
  return texts;
}

bool IsExecutable(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string Describe(const CheckCase& check) {
  if (!check.installed) return "extracting only (/ec), no product installed";
  std::string text = std::string(job::kMainProductWord) + " " + check.installed->main + " and " +
                     job::kSecondProductWord + " " + check.installed->second;
  return text +
         (check.store == StoreState::kEmpty ? ", empty stores" : ", every model one version older");
}

std::vector<CheckCase> CheckCases(const PackagePlan& plan) {
  // The first case extracts only (/ec), with no product installed.
  std::vector<CheckCase> cases{{{"/ec"}, std::nullopt, StoreState::kEmpty}};
  const std::vector<std::string> main = LowestSupported(plan, job::kMainProductWord);
  const std::vector<std::string> second = LowestSupported(plan, job::kSecondProductWord);
  // The shorter list repeats its last, highest version. Example: main {1.0.0, 2.0.0} and second
  // {3.0.0} pair as (1.0.0, 3.0.0) and (2.0.0, 3.0.0), giving 1 + 2 × 2 = 5 cases. Neither list is
  // empty, so size() - 1 cannot wrap.
  for (std::size_t i = 0; i < std::max(main.size(), second.size()); ++i) {
    const InstalledProducts products{main[std::min(i, main.size() - 1)],
                                     second[std::min(i, second.size() - 1)]};
    for (const StoreState store : {StoreState::kEmpty, StoreState::kOlderModels}) {
      cases.push_back({{}, products, store});
    }
  }
  return cases;
}

std::string FindCheckProgram(const std::string& given) {
  std::error_code error;
  // Absolute: the check runs in another folder.
  if (!given.empty()) return std::filesystem::absolute(given, error).string();
  // Linux's link to the running program; if it cannot be read, the search falls through to PATH.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && IsExecutable(self.parent_path() / kCheckName))
    return (self.parent_path() / kCheckName).string();
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  // Using <= also examines the entry after the last colon, or the whole value when it has none.
  // Empty entries are skipped rather than taken as the current folder.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && IsExecutable(std::filesystem::path(folder) / kCheckName)) {
      return std::filesystem::absolute(std::filesystem::path(folder) / kCheckName, error).string();
    }
    start = end + 1;
  }
  return "";
}

CheckResult RunCheck(const std::string& checkProgram, const std::string& packageFolder,
                     const PackagePlan& plan, const CheckCase& check, const std::string& workFolder,
                     bool json) {
  CheckResult result{check, -1, "", "", ""};
  std::error_code error;
  std::filesystem::create_directories(workFolder, error);
  const std::string records = MakeSimulatedInstallation(
      workFolder, plan, check.installed.value_or(InstalledProducts{}), check.store, result.failure);
  // The check is not run; the result keeps exit status -1 and whatever failure text the
  // installation step wrote.
  if (records.empty()) return result;
  std::vector<std::string> arguments = check.switches;
  if (json) arguments.push_back("--json");
  // Any inherited LUMORA_PRODUCT_RECORDS is removed, so the simulated installation's value is the
  // only one the check sees.
  std::vector<std::string> environment = EnvironmentWithout({"LUMORA_PRODUCT_RECORDS"});
  environment.push_back("LUMORA_PRODUCT_RECORDS=" + records);
  const ProgramRun run = RunProgram(checkProgram, arguments, packageFolder, environment);
  // The status and output are copied even when the program did not start.
  if (!run.started) result.failure = checkProgram + " cannot be started";
  result.exitStatus = run.status;
  result.report = run.standardOutput;
  result.errors = run.standardError;
  return result;
}

std::vector<CheckResult> RunChecks(const std::string& checkProgram,
                                   const std::string& packageFolder, const PackagePlan& plan,
                                   const std::string& workFolder, bool json) {
  std::vector<CheckResult> results;
  const std::vector<CheckCase> cases = CheckCases(plan);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Folders are numbered from 1 in CheckCases order, so installation-1 holds the extract-only
    // case.
    results.push_back(RunCheck(checkProgram, packageFolder, plan, cases[i],
                               workFolder + "/installation-" + std::to_string(i + 1), json));
  }
  return results;
}

}  // namespace pack
