#pragma once

// The job the check runs: the tool's own job, whose steps also say where
// they begin and how they end, so that the report can tell the steps apart.
// The tool's run sequence takes it in place of the tool's job.

#include <string>

#include "job/HostProduct.h"
#include "job/MonitorFileJob.h"
#include "platform/Host.h"

namespace check {

class CheckedJob : public MonitorFileJob {
 public:
  CheckedJob(platform::Host& host, std::string packageInfoPath, int mainProduct)
      : MonitorFileJob(host, std::move(packageInfoPath), mainProduct), host_(host) {
    host_.Explain({"run-begin", job::ProductWord(mainProduct),
                   m_installLocation + "\n" + std::to_string(m_versionMajor) + "." +
                       std::to_string(m_versionMinor) + "." + std::to_string(m_versionBuild)});
  }

  int ReadPackageInfo() { return Step("ReadPackageInfo", &MonitorFileJob::ReadPackageInfo); }
  int StageProfiles() { return Step("StageProfiles", &MonitorFileJob::StageProfiles); }
  int SelectProfiles() { return Step("SelectProfiles", &MonitorFileJob::SelectProfiles); }
  int InstallProfiles() {
    host_.Explain({"step-begin", "InstallProfiles", ""});
    const int result = MonitorFileJob::InstallProfiles();
    if (result != 0) NoteModelsInstalledOnEveryRun();
    host_.Explain({"step-end", "InstallProfiles", result != 0 ? "1" : "0"});
    return result;
  }
  int RemoveStaging() { return Step("RemoveStaging", &MonitorFileJob::RemoveStaging); }

 private:
  // Says, for each model the run installs, the files it copies into the
  // model folder and which ProfileVersion its montype.xml gives in the store
  // afterwards; a model whose staged
  // montype.xml gives a lower ProfileVersion than the catalogue (or none at
  // all) is installed with that version, so the next run selects it again.
  void NoteModelsInstalledOnEveryRun();

  int Step(const char* name, int (MonitorFileJob::*step)()) {
    host_.Explain({"step-begin", name, ""});
    const int result = (this->*step)();
    host_.Explain({"step-end", name, result != 0 ? "1" : "0"});
    return result;
  }

  platform::Host& host_;
};

}  // namespace check
