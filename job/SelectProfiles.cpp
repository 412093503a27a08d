// Selects the models whose installed profile is missing, unreadable or older
// than the version the package's catalogue announces.

#include <string>

#include "job/Catalogue.h"
#include "job/MonitorFileJob.h"
#include "job/ProfileStore.h"
#include "xml/DOMExplorer.h"

int MonitorFileJob::SelectProfiles() {
  DOMExplorer xml(host_);
  if (!xml.Load(m_packageInfoPath)) {
    host_.Explain({"description-unreadable", m_packageInfoPath, ""});
    return 0;
  }
  const std::map<std::string, job::CatalogueModel> catalogue = job::ReadCatalogue(xml);

  // Only reads: an unusual name merely names a file that is not there.
  for (const auto& [name, model] : catalogue) {
    const std::string catalogued = std::to_string(model.version);
    if (!xml.Load(job::InstalledMonitorType(m_installLocation, name))) {
      host_.Explain({"model-selected", name, catalogued + " -"});
      m_selectedModels.push_back(name);
      continue;
    }
    const int installedVersion = job::ReadProfileVersion(xml);
    const std::string versions = catalogued + " " + std::to_string(installedVersion);
    if (installedVersion < model.version) {
      host_.Explain({"model-selected", name, versions});
      m_selectedModels.push_back(name);
    } else {
      host_.Explain({"model-up-to-date", name, versions});
    }
  }
  return 1;
}
