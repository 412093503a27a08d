// Checks each selected model against the installed product version and puts
// the compatible models' staged folders into the profile store.

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "job/CurrentDirectory.h"
#include "job/FolderName.h"
#include "job/HostProduct.h"
#include "job/ModelFolderReplacement.h"
#include "job/MonitorFileJob.h"
#include "job/ProfileStore.h"
#include "job/SupportedRange.h"
#include "xml/DOMExplorer.h"

namespace {

std::string VersionText(const job::VersionTriple& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.build);
}

// "min-max", each end "*" where the range leaves it open.
std::string RangeText(const job::SupportedRange& range) {
  return (range.min == job::kLowestVersion ? std::string("*") : VersionText(range.min)) + "-" +
         (range.max == job::kHighestVersion ? std::string("*") : VersionText(range.max));
}

}  // namespace

int MonitorFileJob::InstallProfiles() {
  DOMExplorer xml(host_);
  if (!xml.Load(m_packageInfoPath)) {
    host_.Explain({"description-unreadable", m_packageInfoPath, ""});
    return 0;
  }
  // One run at a time in a store, from the leftover clearing to the last
  // model: another run's transient folders are never taken for leftovers,
  // and two swaps of one model never cross.
  std::unique_ptr<platform::FolderLock> storeLock;
  if (!m_installLocation.empty()) {
    storeLock = host_.LockFolder(m_installLocation);
    if (storeLock == nullptr) {
      host_.Explain({"store-lock-not-taken", m_installLocation, ""});
      return 0;
    }
    // Whatever an interrupted earlier run left in the store goes first, also
    // when this run installs nothing.
    job::ClearLeftovers(host_, job::MakerFolder(m_installLocation));
  }
  if (!xml.FindChild("model")) return 1;

  const std::set<std::string> selected(m_selectedModels.begin(), m_selectedModels.end());
  const std::string productWord = job::ProductWord(m_mainProduct);
  const job::VersionTriple installed{m_versionMajor, m_versionMinor, m_versionBuild};
  do {
    if (xml.GetNodeName() != "model") continue;
    const std::string name = xml.GetAttribute("name");
    const std::string profile = xml.GetAttribute("profile");
    const job::SupportedRange range = job::ReadSupportedRange(xml, productWord);
    if (selected.count(name) == 0) continue;
    if (!range.Contains(installed)) {
      host_.Explain({"model-incompatible", name, RangeText(range) + " " + VersionText(installed)});
      m_incompatibleMonitors.push_back(name);
      continue;
    }
    if (!InstallModel(name, profile)) {
      host_.Explain({"model-not-installed", name, profile});
      return 0;
    }
  } while (xml.NextSibling());
  return 1;
}

bool MonitorFileJob::InstallModel(const std::string& name, const std::string& profile) {
  // Without a known location the store would resolve against the current
  // directory.
  if (m_installLocation.empty()) {
    host_.Explain({"install-location-missing", job::ProductWord(m_mainProduct), ""});
    return false;
  }
  // The name becomes one folder in the store, never a path beyond it, and
  // never one that the next run would take for a leftover.
  if (!job::IsSingleFolderName(name) || job::IsTransientName(name)) {
    host_.Explain({"model-name-refused", name, ""});
    return false;
  }
  // The source must lie in one of this job's own staging folders, whose
  // names (nested ones too) were checked when their folders were made.
  if (profile.empty() || !job::StaysBelowCurrentFolder(profile) ||
      std::find(m_stagedProfiles.begin(), m_stagedProfiles.end(), profile) == m_stagedProfiles.end()) {
    host_.Explain({"model-profile-refused", name, profile});
    return false;
  }
  // A store is made only inside a product's own folder: below a location
  // that does not exist the product would never see it.
  if (!host_.IsFolder(m_installLocation)) {
    host_.Explain({"store-location-missing", m_installLocation, job::ProductWord(m_mainProduct)});
    return false;
  }
  std::string currentDirectory;
  if (!job::ReadCurrentDirectory(host_, currentDirectory)) {
    host_.Explain({"current-directory-unknown", ".", ""});
    return false;
  }
  const std::string source = currentDirectory + "\\" + profile + "\\" + name;
  if (!host_.IsFolder(source)) {
    host_.Explain({"model-not-staged", name, profile});
    return false;
  }
  return job::ReplaceModelFolder(host_, job::MakerFolder(m_installLocation), name, source);
}
