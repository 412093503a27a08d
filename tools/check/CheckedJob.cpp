#include "tools/check/CheckedJob.h"

#include <algorithm>
#include <map>
#include <utility>

#include "job/NumberScan.h"
#include "xml/DOMExplorer.h"

namespace check {

void CheckedJob::NoteModelsInstalledOnEveryRun() {
  std::string currentDirectory;
  if (!host_.CurrentDirectory(currentDirectory)) return;
  DOMExplorer xml(host_);
  if (!xml.Load(m_packageInfoPath) || !xml.FindChild("model")) return;
  // As the selection reads the catalogue: a later element of a name counts.
  std::map<std::string, std::pair<int, std::string>> catalogue;
  do {
    if (xml.GetNodeName() != "model") continue;
    catalogue[xml.GetAttribute("name")] = {job::ReadDecimal(xml.GetAttribute("version")), xml.GetAttribute("profile")};
  } while (xml.NextSibling());
  for (const std::string& name : m_selectedModels) {
    const auto found = catalogue.find(name);
    if (found == catalogue.end()) continue;
    if (std::find(m_incompatibleMonitors.begin(), m_incompatibleMonitors.end(), name) != m_incompatibleMonitors.end()) {
      continue;
    }
    const auto& [catalogueVersion, profile] = found->second;
    DOMExplorer staged(host_);
    std::string stagedVersion = "-";
    bool below = true;
    if (staged.Load(currentDirectory + "\\" + profile + "\\" + name + "\\montype.xml")) {
      // As the selection reads an installed montype.xml.
      int version = 1;
      if (staged.FindChild("ProfileVersion")) version = job::ScanNumber(staged.GetText()).value_or(1);
      stagedVersion = std::to_string(version);
      below = version < catalogueVersion;
    }
    if (below) {
      host_.Explain({"model-reinstalled-every-run", name, std::to_string(catalogueVersion) + " " + stagedVersion});
    }
  }
}

}  // namespace check
