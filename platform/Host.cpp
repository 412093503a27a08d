// What the host's composite operations do where a host has no better way:
// the same steps through the host's own single operations, so that a host
// that records or judges each step (a test double, a dry run) sees them all.

#include "platform/Host.h"

namespace platform {

bool Host::EmptyFolder(const std::string& path) {
  std::vector<std::string> names;
  if (!ListFolder(path, names)) return false;
  for (const std::string& name : names) {
    if (!RemoveTree(path + "\\" + name)) return false;
  }
  return SyncFolder(path);
}

bool Host::MoveContents(const std::string& from, const std::string& into) {
  std::vector<std::string> names;
  if (!ListFolder(from, names)) return false;
  for (const std::string& name : names) {
    const std::string source = from + "\\" + name;
    const std::string target = into + "\\" + name;
    if (IsFolder(source)) {
      if (!MakeFolders(target) || !MoveContents(source, target) || !RemoveTree(source)) return false;
    } else if (Rename(source, target) != MoveResult::kMoved) {
      return false;
    }
  }
  return SyncFolder(into);
}

bool Host::IsRunMark(const std::string& path) { return Exists(path) && !IsFolder(path); }

}  // namespace platform
