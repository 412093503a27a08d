#pragma once

// The tool's own check (lumora-monitor-file-check) run on a package before
// anyone installs it: once extracting only (/ec), and once per simulated
// installation of both host products, with an empty store and with every
// model one version older in the store. The product versions are chosen so
// that every model is installed in some run: the lowest version each model
// supports, per product.

#include <optional>
#include <string>
#include <vector>

#include "tools/pack/PackagePlan.h"
#include "tools/pack/SimulatedInstallation.h"

namespace pack {

struct CheckCase {
  std::vector<std::string> switches;
  std::optional<InstalledProducts> installed;  // none: no product installed
  StoreState store = StoreState::kEmpty;
};

// A line for people: what the case installs, and into what.
std::string Describe(const CheckCase& check);

std::vector<CheckCase> CheckCases(const PackagePlan& plan);

struct CheckResult {
  CheckCase check;
  int exitStatus = -1;
  std::string report;   // the check's standard output
  std::string errors;   // its standard error
  std::string failure;  // why it could not be run at all; "" when it ran
};

// The check program, as an absolute path: `given` where it is not empty;
// else lumora-monitor-file-check beside this program, else on PATH. ""
// when there is none.
std::string FindCheckProgram(const std::string& given);

// Runs `checkProgram` in the package folder `packageFolder` for one case,
// its simulated installation made in the new folder `workFolder`; with
// `json`, the check reports as JSON.
CheckResult RunCheck(const std::string& checkProgram, const std::string& packageFolder,
                     const PackagePlan& plan, const CheckCase& check, const std::string& workFolder,
                     bool json);

// RunCheck for every case of CheckCases, each in a folder of its own below
// `workFolder`.
std::vector<CheckResult> RunChecks(const std::string& checkProgram,
                                   const std::string& packageFolder, const PackagePlan& plan,
                                   const std::string& workFolder, bool json);

}  // namespace pack
