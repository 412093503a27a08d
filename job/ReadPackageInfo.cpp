// Creates one staging folder per `profile` element of the package
// description, in the current directory and in document order.

#include "job/FolderName.h"
#include "job/MonitorFileJob.h"
#include "xml/DOMExplorer.h"

int MonitorFileJob::ReadPackageInfo() {
  DOMExplorer xml(host_);
  if (!xml.Load(m_packageInfoPath)) {
    host_.Explain({"description-unreadable", m_packageInfoPath, ""});
    return 0;
  }
  if (!xml.FindChild("profile")) return 1;
  do {
    if (xml.GetNodeName() != "profile") continue;
    const std::string name = xml.GetAttribute("name");
    // A staging folder stays inside the package folder.
    if (!job::StaysBelowCurrentFolder(name)) {
      host_.Explain({"profile-name-refused", name, ""});
      return 0;
    }
    // Any number of profiles could make a folder each, and then unpack.
    if (!unpackBudget_.Take(UnpackBudget::kBytesPerMade)) {
      host_.Explain({"unpack-bound-reached", name, ""});
      return 0;
    }
    // Creating the folder anew (never reusing one) is what makes it this
    // job's own, to be removed by the cleanup.
    if (!host_.MakeFolder(name)) {
      // A folder of that name left by an earlier run is the usual reason.
      host_.Explain({host_.Exists(name) ? "staging-folder-left" : "staging-folder-not-made", name, ""});
      return 0;
    }
    host_.Explain({"staging-folder-made", name, ""});
    m_stagedProfiles.push_back(name);
  } while (xml.NextSibling());
  return 1;
}
