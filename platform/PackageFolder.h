#pragma once

// The package folder: the process's current directory, held by a descriptor.
// The tool is often run as root in a folder that an ordinary user can write,
// so everything below that folder is resolved beneath the descriptor, one
// folder at a time and through no symbolic link: no link planted in the
// package, no folder swapped for a link while the tool works, no ".." part
// can lead a call outside it. The folder itself may be reached through links.
// Paths elsewhere (the store, the product records) are left to the system's
// own resolution.

#include <fcntl.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Descriptor.h"

namespace platform {

// Where a call acts: the entry `name` of the folder `folder`. Below the
// package folder, `folder` is a descriptor resolved beneath it and `name` a
// single component; elsewhere `folder` is AT_FDCWD and `name` the whole path.
struct ResolvedPath {
  // False when the path cannot be reached safely (a link or a non-folder on
  // the way, a ".." part, a folder that is missing): every call on it fails.
  bool reachable = false;
  bool belowPackage = false;
  int folder = AT_FDCWD;
  std::string name;
  Descriptor ownedFolder;  // keeps `folder` open where it is not the package folder
};

// The part of `nativePath` (a path in the system's form) below the package
// folder at `packagePath`: a relative path whole, an absolute one that begins
// with the package folder's path after it; nothing for any other.
std::optional<std::string_view> PathBelowPackage(std::string_view nativePath, std::string_view packagePath);

// The components of a path below the package folder, "" and "." left out;
// false when one is "..".
bool SplitComponents(std::string_view path, std::vector<std::string_view>& components);

enum class PathWalk {
  kOpenat2,        // the kernel's openat2 where it has it, else one component at a time
  kComponentWise,  // always one component at a time
};

class PackageFolder {
 public:
  explicit PackageFolder(PathWalk walk = PathWalk::kOpenat2) : walk_(walk) {}

  // The package folder's absolute path, as it was when the folder was taken.
  // False when the system cannot tell it.
  bool Path(std::string& path);
  // Resolves a path in the system's form ("/" separators): a relative one,
  // or an absolute one that begins with the package folder's path, beneath
  // the package folder; any other as it stands.
  ResolvedPath Resolve(const std::string& nativePath);

 private:
  // Takes the current directory as the package folder, anew when the
  // process has changed it. Only the process itself can change its current
  // directory, so a folder taken once stays the one the run started in.
  bool Take();
  ResolvedPath ResolveBeneath(std::string_view relative);
  // Opens the folder at `components` beneath the package folder.
  Descriptor OpenFolderBeneath(const std::vector<std::string_view>& components);
  // `walkInstead` tells that openat2 could not answer (missing, or retried
  // in vain) and the walk must be taken.
  Descriptor OpenWithOpenat2(const std::string& relative, bool& walkInstead);

  PathWalk walk_;
  bool openat2Missing_ = false;
  Descriptor folder_;
  std::string path_;  // empty when unknown
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace platform
