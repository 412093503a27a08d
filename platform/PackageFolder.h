#pragma once

// The package folder: the process's current directory, held by a descriptor.
// The tool is often run as root in a folder that an ordinary user can write,
// so everything below that folder is resolved beneath the descriptor, one
// folder at a time and through no symbolic link: no link planted in the
// package, no folder swapped for a link while the tool works, no ".." part
// can lead a call outside it. The folder itself may be reached through links.
// Which paths lie below it is told by how the logic built them (PlacePath),
// never by their text after mapping separators.
//
// A product's profile store is worked in the same way: its install location
// is taken as the records name it, and paths built from that text are
// resolved beneath a descriptor of it. Others may be able to write there
// (staff who drop profiles in by hand), or the folders it lies in (a home
// folder), so on the way to it and below it a link is followed only where
// no one but this user or root can have made it.
// Paths elsewhere (the product records) are left to the system's resolution.

#include <fcntl.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/PathPlace.h"

namespace platform {

// Where a call acts: the entry `name` of the folder `folder`. Beneath an
// anchor (the package folder, or a private folder of the process), `folder`
// is a descriptor resolved beneath it and `name` a single component;
// elsewhere `folder` is AT_FDCWD and `name` the whole path.
struct ResolvedPath {
  // False when the path cannot be reached safely (a link or a non-folder on
  // the way, a ".." part, a folder that is missing): every call on it fails.
  bool reachable = false;
  bool beneath = false;       // beneath an anchor: the entry itself is never followed as a link
  bool belowPackage = false;  // beneath the package or a private folder: through no link, plain files only
  bool ancestor = false;      // a folder the package folder lies in: it exists, and is never made
  int folder = AT_FDCWD;
  std::string name;
  std::shared_ptr<const Descriptor> heldFolder;  // keeps `folder` open where it is not the anchor itself
};

// The components of a path below the package folder, "" and "." left out;
// false when one is "..", unless `keepParents` keeps them.
bool SplitComponents(std::string_view path, std::vector<std::string_view>& components, bool keepParents = false);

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
  // Takes the folder at `path` (absolute) as a second anchor: paths built
  // from its exact text are resolved beneath a descriptor of it, as the
  // package folder's are. It must be a folder of this user's own that no one
  // else may write. False, with the reason in `cause`, when it is not.
  bool AddPrivateFolder(const std::string& path, std::string& cause);
  // Resolves a path as the logic forms it (see PlacePath): one built from
  // an anchor's path, and a relative one, beneath that anchor; any other as
  // the system resolves it.
  ResolvedPath Resolve(const std::string& path);
  // Takes `location`, a product's install location as the records give it,
  // as the anchor of that product's store (see above). A relative location
  // is left alone: its paths lie below the package folder. The folder is
  // opened when first needed; while it does not exist, or cannot be reached
  // but through a link someone else may have made, nothing below it can be
  // reached, so nothing is ever made there.
  void AddStoreFolder(const std::string& location);

  // Where `path` is anchored: below an anchor, that anchor's exact text and
  // the part below it (in the system's form); elsewhere, "" and the whole
  // path in the system's form. Joined with "/", every prefix of the part
  // places as the whole does.
  struct AnchoredPath {
    std::string anchor;
    PathPlace place;
    int folder = -1;  // the anchor's descriptor; AT_FDCWD elsewhere; -1 when unknown
    bool store = false;  // the anchor is a store's install location
  };
  AnchoredPath Anchor(const std::string& path);

  // Lets go of the folders held open beneath the anchors. A folder, once
  // opened, stays the one its path names for later calls, wherever it is
  // moved and whatever is put under its name meanwhile: an extraction keeps
  // filling the folder it began, and nothing swapped in can redirect it.
  // The host forgets them whenever it removes or renames something itself.
  void ForgetFolders() { folders_.clear(); }

 private:
  // Takes the current directory as the package folder, anew when the
  // process has changed it. Only the process itself can change its current
  // directory, so a folder taken once stays the one the run started in.
  bool Take();
  // `store`: beneath a store's anchor, where trusted links are followed on
  // the way and a path that ends in a separator names its last folder itself.
  ResolvedPath ResolveBeneath(int anchor, std::string_view relative, bool store);
  // The folder at `components` beneath the folder `anchor`: held open from
  // an earlier call, or opened now; null when it cannot be reached.
  std::shared_ptr<const Descriptor> FolderBeneath(int anchor, const std::vector<std::string_view>& components,
                                                  bool store);
  Descriptor OpenFolderBeneath(int anchor, const std::string& relative,
                               const std::vector<std::string_view>& components);
  // `walkInstead` tells that openat2 could not answer (missing, or retried
  // in vain) and the walk must be taken.
  Descriptor OpenWithOpenat2(int anchor, const std::string& relative, bool& walkInstead);

  struct PrivateFolder {
    Descriptor folder;
    std::string path;
  };
  struct StoreFolder {
    std::string path;  // the install location without its final separators
    Descriptor folder;  // invalid while the folder cannot be opened
  };
  struct HeldFolder {
    int anchor;
    std::string relative;
    std::shared_ptr<const Descriptor> folder;
  };
  // Enough for the folders an extraction fills in turn.
  static constexpr std::size_t kHeldFolders = 16;

  PathWalk walk_;
  bool openat2Missing_ = false;
  Descriptor folder_;
  std::string path_;  // empty when unknown
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::vector<PrivateFolder> privateFolders_;
  std::vector<StoreFolder> storeFolders_;
  std::vector<HeldFolder> folders_;  // most recently used last
};

}  // namespace platform
