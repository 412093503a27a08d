#pragma once

// What one run of lumora-monitor-file-pack did, for its author: text for a
// person (a summary on standard output, problems and notes on standard
// error, folded to 100 columns) or one JSON document for a script.

#include <string>
#include <vector>

#include "tools/pack/PackageCheck.h"
#include "tools/pack/PackagePlan.h"
#include "tools/pack/Problem.h"

namespace pack {

struct PackReport {
  std::string command;  // "pack" or "from"
  std::string source;
  std::string package;
  // "packed", "taken-over", "refused", "check-failed", "not-staged"
  std::string outcome;
  Problems problems;
  std::vector<std::string> notes;
  PackagePlan plan;                       // what was packed
  std::vector<std::size_t> archiveBytes;  // per profile of the plan
  std::vector<CheckResult> checks;
  bool checkReportsAreJson = false;
};

std::string RenderJson(const PackReport& report);
// The JSON document of bad usage: why, for a CI that reads only that.
std::string BadUsageJson(const std::string& why);

// The summary of a run that succeeded.
std::string RenderSummary(const PackReport& report);

// The problems and the failed checks of a run that failed, and the notes.
std::string RenderProblems(const PackReport& report);

}  // namespace pack
