#pragma once

// The job the check runs: the tool's own job, which also says what a model
// it installs gives as its ProfileVersion afterwards. The tool's run
// sequence takes it in place of the tool's job (and says where the run and
// its steps begin and end, for the tool and the check alike).

#include <string>

#include "job/MonitorFileJob.h"
#include "platform/Host.h"

namespace check {

class CheckedJob : public MonitorFileJob {
 public:
  CheckedJob(platform::Host& host, std::string packageInfoPath, int mainProduct)
      : MonitorFileJob(host, std::move(packageInfoPath), mainProduct), host_(host) {}

  int InstallProfiles() {
    const int result = MonitorFileJob::InstallProfiles();
    if (result != 0) NoteModelsInstalledOnEveryRun();
    return result;
  }

 private:
  // Says, for each model the run installs, the files it copies into the
  // model folder and which ProfileVersion its montype.xml gives in the store
  // afterwards; a model whose staged
  // montype.xml gives a lower ProfileVersion than the catalogue (or none at
  // all) is installed with that version, so the next run selects it again.
  void NoteModelsInstalledOnEveryRun();

  platform::Host& host_;
};

}  // namespace check
