// Unpacks each profile's monitor file into its staging folder, after the
// container has been checked.

#include "archive/ExtractZip.h"
#include "job/CurrentDirectory.h"
#include "job/FolderName.h"
#include "job/MonitorFileJob.h"
#include "job/UnpackMonitorFile.h"
#include "xml/DOMExplorer.h"

int MonitorFileJob::StageProfiles() {
  DOMExplorer xml(host_);
  if (!xml.Load(m_packageInfoPath)) {
    host_.Explain({"description-unreadable", m_packageInfoPath, ""});
    return 0;
  }
  if (!xml.FindChild("profile")) return 1;
  // The second product takes only the calibration and capability files.
  const bool filter = m_mainProduct == 0;
  do {
    if (xml.GetNodeName() != "profile") continue;
    const std::string name = xml.GetAttribute("name");
    const std::string src = xml.GetAttribute("src");
    // A monitor file is read from the package folder, never from elsewhere
    // on the machine.
    if (!job::StaysBelowCurrentFolder(src)) {
      host_.Explain({"monitor-file-path-refused", src, name});
      return 0;
    }
    host_.Explain({"profile-staging", src, name});
    // The copy of the archive counts with what the run unpacks.
    if (!unpackBudget_.Take(UnpackBudget::kBytesPerArchiveCopy)) {
      host_.Explain({"unpack-bound-reached", src, name});
      return 0;
    }
    if (!UnpackMonitorFile(host_, src, name)) return 0;

    std::string currentDirectory;
    if (!job::ReadCurrentDirectory(host_, currentDirectory)) {
      host_.Explain({"current-directory-unknown", ".", ""});
      return 0;
    }
    const std::string destination = currentDirectory + "\\" + name + "\\";
    // The monitor file itself is the archive: the reader skips its header.
    if (ExtractZip(host_, src, destination, filter, unpackBudget_) != 0) {
      host_.Explain({"archive-not-unpacked", src, name});
      return 0;
    }
  } while (xml.NextSibling());
  return 1;
}
