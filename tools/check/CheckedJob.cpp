#include "tools/check/CheckedJob.h"

#include <algorithm>
#include <map>
#include <string>

#include "job/Catalogue.h"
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
    DOMExplorer staged(host_);
    std::string stagedVersion = "-";
    bool below = true;
    if (staged.Load(currentDirectory + "\\" + model.profile + "\\" + name + "\\montype.xml")) {
      const int version = job::ReadProfileVersion(staged);
      stagedVersion = std::to_string(version);
      below = version < model.version;
    }
    // What the store holds afterwards, as the tool would read it.
    host_.Explain({"model-profile-after", name, stagedVersion});
    if (below) {
      host_.Explain({"model-reinstalled-every-run", name,
                     std::to_string(model.version) + " " + stagedVersion + "\n" + model.profile});
    }
  }
}

}  // namespace check
