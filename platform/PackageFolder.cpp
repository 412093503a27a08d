#include "platform/PackageFolder.h"

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/NarrowText.h"
#include "platform/NativePath.h"
#include "platform/TrustedWalk.h"

namespace platform {

bool SplitComponents(std::string_view path, std::vector<std::string_view>& components, bool keepParents) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (component == ".." && !keepParents) return false;
    if (!component.empty() && component != ".") components.push_back(component);
    start = end + 1;
  }
  return true;
}

namespace {

bool IsRelative(std::string_view path) { return path.empty() || (path.front() != '/' && path.front() != '\\'); }

int OpenComponent(int parent, std::string_view component) {
  const std::string name(component);
  // With O_NOFOLLOW a link opens as itself, which O_DIRECTORY then refuses.
  return ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

bool PackageFolder::Take() {
  struct stat current;
  if (::stat(".", &current) != 0) return folder_.valid();
  if (folder_.valid() && current.st_dev == device_ && current.st_ino == inode_) return true;
  Descriptor folder(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat taken;
  if (!folder.valid() || ::fstat(folder.get(), &taken) != 0) return false;
  char buffer[PATH_MAX];
  path_ = ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
  folder_ = std::move(folder);
  folders_.clear();
  device_ = taken.st_dev;
  inode_ = taken.st_ino;
  return true;
}

bool PackageFolder::Path(std::string& path) {
  if (!Take() || path_.empty()) return false;
  path = path_;
  return true;
}

bool PackageFolder::AddPrivateFolder(const std::string& path, std::string& cause) {
  Descriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0) {
    cause = path + ": " + std::strerror(errno);
    return false;
  }
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    cause = path + ": not this user's own, or others may write it";
    return false;
  }
  privateFolders_.push_back({std::move(folder), path});
  return true;
}

void PackageFolder::AddStoreFolder(const std::string& location) {
  if (IsRelative(location)) return;
  std::string path = location;
  // Separators as the locale's characters tell them: a last byte 0x5C may end
  // a two-byte character.
  while (path.size() > 1 && EndsInSeparator(path)) path.pop_back();
  for (const StoreFolder& store : storeFolders_) {
    if (store.path == path) return;
  }
  storeFolders_.push_back({std::move(path), Descriptor()});
}

namespace {

// The install location `path` (absolute), walked from the root by the rules
// below it: a link on the way that someone else may have put there (in a
// home folder of the user who owns the location, say) is not followed.
Descriptor OpenStoreFolder(const std::string& path) {
  const std::string native = NativePath(path);
  std::vector<std::string_view> components;
  SplitComponents(native, components, /*keepParents=*/true);
  const Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return root.valid() ? WalkTrustedFolders(root.get(), components) : Descriptor();
}

}  // namespace

PackageFolder::AnchoredPath PackageFolder::Anchor(const std::string& path) {
  // As for the system, the empty path names nothing.
  if (path.empty()) return {"", {PathKind::kBelow, ""}, -1};
  // A relative path is the package folder's; the private folders take only
  // the absolute paths built from their own text.
  if (!IsRelative(path)) {
    for (const PrivateFolder& anchor : privateFolders_) {
      PathPlace place = PlacePath(path, anchor.path);
      if (place.kind == PathKind::kBelow) return {anchor.path, std::move(place), anchor.folder.get()};
    }
  }
  // An absolute path is built from a path the folder gave (Path asks anew
  // whether the process has changed its current directory), so only a
  // relative one makes the folder be taken anew.
  const bool taken = (!IsRelative(path) && folder_.valid()) || Take();
  PathPlace place = PlacePath(path, taken ? std::string_view(path_) : std::string_view());
  if (place.kind == PathKind::kBelow) return {taken ? path_ : "", std::move(place), taken ? folder_.get() : -1};
  // A store's paths are built from its install location's text; the
  // longest location that a path is built from is the one it lies in.
  StoreFolder* store = nullptr;
  PathPlace inStore;
  for (StoreFolder& candidate : storeFolders_) {
    PathPlace placed = PlacePath(path, candidate.path);
    if (placed.kind != PathKind::kBelow || (store != nullptr && candidate.path.size() <= store->path.size())) continue;
    store = &candidate;
    inStore = std::move(placed);
  }
  if (store == nullptr) return {"", std::move(place), AT_FDCWD};
  if (!store->folder.valid()) store->folder = OpenStoreFolder(store->path);
  return {store->path, std::move(inStore), store->folder.valid() ? store->folder.get() : -1, true};
}

ResolvedPath PackageFolder::Resolve(const std::string& path) {
  const AnchoredPath anchored = Anchor(path);
  if (anchored.place.kind == PathKind::kBelow) {
    if (anchored.folder < 0) return {};
    ResolvedPath resolved = ResolveBeneath(anchored.folder, anchored.place.native, anchored.store);
    // A store's folder that ends in a separator is named by the path as a
    // folder: the folder itself, reached through trusted links.
    if (anchored.store && resolved.reachable && EndsInSeparator(path) && resolved.name != ".") {
      Descriptor folder = WalkTrustedFolders(resolved.folder, {std::string_view(resolved.name)});
      if (!folder.valid()) return {};
      resolved.heldFolder = std::make_shared<const Descriptor>(std::move(folder));
      resolved.folder = resolved.heldFolder->get();
      resolved.name.clear();
      resolved.name.push_back('.');  // the folder itself
    }
    return resolved;
  }
  ResolvedPath elsewhere;
  elsewhere.reachable = true;
  elsewhere.ancestor = anchored.place.kind == PathKind::kAncestor;
  elsewhere.name = anchored.place.native;
  return elsewhere;
}

ResolvedPath PackageFolder::ResolveBeneath(int anchor, std::string_view relative, bool store) {
  ResolvedPath resolved;
  resolved.beneath = true;
  resolved.belowPackage = !store;
  std::vector<std::string_view> components;
  // As for the system, the empty path names nothing.
  // In a store, a ".." goes back within the folders walked (as the system's
  // own resolution beneath the folder would), never above the store's anchor.
  if (relative.empty() || !SplitComponents(relative, components, store)) return resolved;
  if (!components.empty() && components.back() == "..") return resolved;
  if (components.empty()) {
    resolved.folder = anchor;
    resolved.name.push_back('.');  // the folder itself
    resolved.reachable = true;
    return resolved;
  }
  resolved.name = std::string(components.back());
  components.pop_back();
  if (components.empty()) {
    resolved.folder = anchor;
  } else {
    resolved.heldFolder = FolderBeneath(anchor, components, store);
    if (resolved.heldFolder == nullptr) return resolved;
    resolved.folder = resolved.heldFolder->get();
  }
  resolved.reachable = true;
  return resolved;
}

std::shared_ptr<const Descriptor> PackageFolder::FolderBeneath(int anchor,
                                                                const std::vector<std::string_view>& components,
                                                                bool store) {
  std::string relative;
  for (const std::string_view component : components) {
    if (!relative.empty()) relative += '/';
    relative += component;
  }
  for (auto held = folders_.begin(); held != folders_.end(); ++held) {
    if (held->anchor != anchor || held->relative != relative) continue;
    HeldFolder found = std::move(*held);
    folders_.erase(held);
    folders_.push_back(std::move(found));
    return folders_.back().folder;
  }
  Descriptor opened = store ? WalkTrustedFolders(anchor, components) : OpenFolderBeneath(anchor, relative, components);
  if (!opened.valid()) return nullptr;
  if (folders_.size() >= kHeldFolders) folders_.erase(folders_.begin());
  folders_.push_back({anchor, relative, std::make_shared<const Descriptor>(std::move(opened))});
  return folders_.back().folder;
}

Descriptor PackageFolder::OpenFolderBeneath(int anchor, const std::string& relative,
                                            const std::vector<std::string_view>& components) {
  if (walk_ == PathWalk::kOpenat2 && !openat2Missing_) {
    bool walkInstead = false;
    Descriptor folder = OpenWithOpenat2(anchor, relative, walkInstead);
    if (!walkInstead) return folder;
  }
  Descriptor current;
  int at = anchor;
  for (const std::string_view component : components) {
    current = Descriptor(OpenComponent(at, component));
    if (!current.valid()) return current;
    at = current.get();
  }
  return current;
}

Descriptor PackageFolder::OpenWithOpenat2(int anchor, const std::string& relative, bool& walkInstead) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  // A rename elsewhere on the system while the path is walked makes the
  // kernel ask for a retry.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const long fd = ::syscall(SYS_openat2, anchor, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return Descriptor(static_cast<int>(fd));
    if (errno == EAGAIN || errno == EINTR) continue;
    // An older kernel, or a sandbox that filters the call.
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG) openat2Missing_ = walkInstead = true;
    return Descriptor();
  }
  walkInstead = true;  // the walk holds each folder it passes and needs no retry
  return Descriptor();
}

}  // namespace platform
