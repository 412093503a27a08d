#include "tools/check/CheckedJob.h"

#include <algorithm>
#include <map>
#include <string>

#include "job/Catalogue.h"
#include "job/ProfileStore.h"
#include "tools/check/ModelFiles.h"
#include "xml/DOMExplorer.h"

namespace check {

void CheckedJob::NoteModelsInstalledOnEveryRun() {
  std::string currentDirectory;
  if (!host_.CurrentDirectory(currentDirectory)) return;
  DOMExplorer xml(host_);
  if (!xml.Load(m_packageInfoPath)) return;
  const std::map<std::string, job::CatalogueModel> catalogue = job::ReadCatalogue(xml);
  for (const std::string& name : m_selectedModels) {
    const auto found = catalogue.find(name);
    if (found == catalogue.end()) continue;
    if (std::find(m_incompatibleMonitors.begin(), m_incompatibleMonitors.end(), name) != m_incompatibleMonitors.end()) {
      continue;
    }
    const job::CatalogueModel& model = found->second;
    const std::string stagedFolder = currentDirectory + "\\" + model.profile + "\\" + name;
    // What the run copies into the model folder: its contents afterwards.
    host_.Explain({"model-files", name,
                   EncodeModelFiles(FolderKey(job::ModelFolder(m_installLocation, name)),
                                    ListModelFiles(host_, stagedFolder))});
    DOMExplorer staged(host_);
    std::string stagedVersion = "-";
    bool below = true;
    if (staged.Load(stagedFolder + "\\montype.xml")) {
      const int version = job::ReadProfileVersion(staged);
      stagedVersion = std::to_string(version);
      below = version < model.version;
    }
    // What the store holds afterwards, as the tool would read it.
    host_.Explain({"model-profile-after", name, stagedVersion});
    if (below && m_mainProduct == 0 && stagedVersion == "-") {
      // The second product's run unpacks only the files that product reads:
      // no montype.xml reaches its store, whatever the package holds.
      host_.Explain({"model-reinstalled-every-run-second", name, ""});
    } else if (below) {
      host_.Explain({"model-reinstalled-every-run", name,
                     std::to_string(model.version) + " " + stagedVersion + "\n" + model.profile});
    }
  }
}

}  // namespace check
