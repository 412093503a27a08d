#pragma once

// One host product's installation run: the job's steps in their fixed order,
// with the skip rules of an extract-only run, then the incompatible-monitor
// message. A template over the job type so that tests can run the sequence
// with a job of their own.
//
// The run says where it and each step begin and end ("run-begin" with the
// product, its install location and version; "step-begin"/"step-end" with
// the step's name and "1" or "0"; "run-end" with the product and "1" or
// "0"), so that what the steps explain can be told apart by step: the
// check's report and the tool's own account read the same stream.

#include <memory>
#include <string>

#include "app/Messages.h"
#include "job/HostProduct.h"
#include "platform/Host.h"

namespace app {

// The package description file, relative to the current directory.
inline constexpr const char* kPackageInfoPath = ".\\LumoraMonitorFileInfo.xml";
// The package folder: the current directory.
inline constexpr const char* kPackageFolder = ".";

struct ProductRunSettings {
  int productSelector;     // 1 for the main product, 0 for the second
  bool extractOnly;        // stop after staging and keep the staging folders
  bool quiet;              // no message box
  int incompatibleTextId;  // 106 for the main product, 107 for the second
};

// Runs one step, saying where it begins and how it ends.
template <typename Run>
int RunStep(platform::Host& host, const char* name, Run run) {
  host.Explain({"step-begin", name, ""});
  const int result = run();
  host.Explain({"step-end", name, result != 0 ? "1" : "0"});
  return result;
}

// Runs the steps of one job. False when any step failed.
template <typename Job>
bool RunProduct(platform::Host& host, const ProductRunSettings& settings) {
  Job job(host, std::string(kPackageInfoPath), settings.productSelector);
  const char* product = job::ProductWord(settings.productSelector);
  std::string located = job.m_installLocation;
  located.append("\n").append(std::to_string(job.m_versionMajor)).append(".");
  located.append(std::to_string(job.m_versionMinor)).append(".").append(std::to_string(job.m_versionBuild));
  host.Explain({"run-begin", product, located});
  bool succeeded = true;
  {
    // One run at a time in a package folder, from the first staging folder
    // made to the last one removed; released before any message waits.
    const std::unique_ptr<platform::FolderLock> packageLock = host.LockFolder(kPackageFolder);
    // A failed ReadPackageInfo ends the run without cleanup: the folders it
    // made stay for the user to see.
    if (packageLock == nullptr || RunStep(host, "ReadPackageInfo", [&job] { return job.ReadPackageInfo(); }) == 0) {
      succeeded = false;
    } else {
      const bool staged = RunStep(host, "StageProfiles", [&job] { return job.StageProfiles(); }) != 0;
      if (!staged) succeeded = false;
      // An extract-only run keeps what it staged, even after a failure.
      if (!settings.extractOnly) {
        if (staged) {
          if (RunStep(host, "SelectProfiles", [&job] { return job.SelectProfiles(); }) == 0) {
            succeeded = false;
          } else if (RunStep(host, "InstallProfiles", [&job] { return job.InstallProfiles(); }) == 0) {
            succeeded = false;
          }
        }
        if (RunStep(host, "RemoveStaging", [&job] { return job.RemoveStaging(); }) == 0) succeeded = false;
      }
    }
  }
  // Before any message waits: the run is over.
  host.Explain({"run-end", product, succeeded ? "1" : "0"});
  // Shown whatever the outcome: the models it names were found incompatible.
  if (!job.m_incompatibleMonitors.empty() && !settings.quiet) {
    ShowIncompatibleMessage(host, settings.incompatibleTextId, job.m_versionMajor,
                            job.m_versionMinor, job.m_versionBuild, job.m_incompatibleMonitors);
  }
  return succeeded;
}

}  // namespace app
