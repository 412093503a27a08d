// Removes the staging folders this job created, in the order it created them.

#include <algorithm>
#include <vector>

#include "job/CurrentDirectory.h"
#include "job/FolderName.h"
#include "job/MonitorFileJob.h"

int MonitorFileJob::RemoveStaging() {
  std::string currentDirectory;
  if (!job::ReadCurrentDirectory(host_, currentDirectory)) {
    host_.Explain({"current-directory-unknown", ".", ""});
    return 0;
  }
  const std::string base = currentDirectory + "\\";
  std::vector<std::string> removed;
  for (const std::string& name : m_stagedProfiles) {
    // A nested staging folder went with the one it lies in.
    const bool gone = std::any_of(removed.begin(), removed.end(),
                                  [&](const std::string& folder) { return job::IsInsideFolder(name, folder); });
    if (gone) continue;
    if (!host_.RemoveTree(base + name)) {
      host_.Explain({"staging-folder-not-removed", name, ""});
      return 0;
    }
    removed.push_back(name);
  }
  return 1;
}
