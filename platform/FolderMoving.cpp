#include "platform/FolderMoving.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {
namespace {

constexpr long kOverlayMagic = 0x794c7630;
constexpr long kFatMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;

// A field of /proc/self/mountinfo with its octal escapes ("\040") undone.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        text.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    text.push_back(field[i]);
  }
  return text;
}

struct Mount {
  std::string point;
  std::string type;
  std::string options;  // the super block's
};

// One line of /proc/self/mountinfo: the mount's id, its mount point (its
// escapes undone), its type and its super block's options.
struct MountLine {
  std::string id;
  std::string point;
  std::string type;
  std::string options;
};

std::vector<MountLine> MountLines() {
  std::vector<MountLine> mounts;
  std::ifstream mountinfo("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mountinfo, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    std::size_t dash = 0;
    while (dash < words.size() && words[dash] != "-") ++dash;
    if (words.size() < 5 || dash + 3 >= words.size()) continue;
    mounts.push_back({words[0], Unescaped(words[4]), words[dash + 1], words[dash + 3]});
  }
  return mounts;
}

// The mount that `path` (resolved) lies in: the one with the longest mount
// point that is `path` or a folder above it.
Mount MountOf(const std::string& path) {
  Mount found;
  for (const MountLine& mount : MountLines()) {
    const bool holds = mount.point == "/" || path == mount.point || path.starts_with(mount.point + "/");
    if (holds && mount.point.size() >= found.point.size()) found = {mount.point, mount.type, mount.options};
  }
  return found;
}

// The value of `name=` among comma-separated mount options ("" when absent).
std::string OptionValue(const std::string& options, const std::string& name) {
  std::istringstream list(options);
  for (std::string option; std::getline(list, option, ',');) {
    if (option.starts_with(name + "=")) return option.substr(name.size() + 1);
  }
  return "";
}

FolderMoving OnOverlay(const std::string& path) {
  const Mount mount = MountOf(path);
  if (mount.type != "overlay" || OptionValue(mount.options, "redirect_dir") == "on") return FolderMoving::kExchanges;
  const std::string relative = path == mount.point ? "" : path.substr(mount.point == "/" ? 1 : mount.point.size() + 1);
  std::istringstream layers(OptionValue(mount.options, "lowerdir"));
  bool seen = false;
  for (std::string layer; std::getline(layers, layer, ':');) {
    struct stat info;
    if (::stat(layer.c_str(), &info) != 0) return FolderMoving::kCannotBeMoved;  // cannot look into it
    seen = true;
    if (::stat((layer + "/" + relative).c_str(), &info) == 0) return FolderMoving::kCannotBeMoved;
  }
  return seen ? FolderMoving::kExchanges : FolderMoving::kCannotBeMoved;
}

// The type of the mount with the id `mountId` ("" when unknown).
std::string MountTypeById(const std::string& mountId) {
  for (const MountLine& mount : MountLines()) {
    if (mount.id == mountId) return mount.type;
  }
  return "";
}

// The type of the mount that holds the open file `fd`.
std::string MountTypeOf(int fd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  std::string line;
  while (std::getline(info, line)) {
    if (line.starts_with("mnt_id:")) {
      std::istringstream value(line.substr(7));
      std::string id;
      value >> id;
      return MountTypeById(id);
    }
  }
  return "";
}

}  // namespace

bool EmptiesRenamedFolders(const std::string& folder) {
  // The nearest folder that exists tells the file system.
  std::string path = folder;
  struct statfs info;
  while (::statfs(path.c_str(), &info) != 0) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path == "/") return false;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  if (static_cast<long>(info.f_type) != kFuseMagic) return false;
  char resolved[PATH_MAX];
  return MountOf(::realpath(path.c_str(), resolved) != nullptr ? resolved : path).type == "fuse.fusefat";
}

bool KeepsNoOwners(int fd) {
  struct statfs info;
  if (::fstatfs(fd, &info) != 0) return false;
  switch (static_cast<long>(info.f_type)) {
    case kFatMagic:
    case kExfatMagic:
      return true;
    case kFuseMagic: {
      const std::string type = MountTypeOf(fd);
      return type == "fuse.fusefat" || type == "fuseblk" || type.find("exfat") != std::string::npos;
    }
    default:
      return false;
  }
}

FolderMoving HowFolderMoves(const std::string& folder) {
  struct statfs info;
  if (::statfs(folder.c_str(), &info) != 0) return FolderMoving::kExchanges;
  switch (static_cast<long>(info.f_type)) {
    case kOverlayMagic: {
      char resolved[PATH_MAX];
      return OnOverlay(::realpath(folder.c_str(), resolved) != nullptr ? resolved : folder);
    }
    case kFuseMagic: {
      // fusefat empties a folder it renames: the run finds that out by
      // trying, and replaces such folders by content.
      char resolved[PATH_MAX];
      const Mount mount = MountOf(::realpath(folder.c_str(), resolved) != nullptr ? resolved : folder);
      return mount.type == "fuse.fusefat" ? FolderMoving::kCannotBeMoved : FolderMoving::kRenamesOnly;
    }
    case kFatMagic:
    case kExfatMagic:
      return FolderMoving::kRenamesOnly;
    default:
      return FolderMoving::kExchanges;
  }
}

}  // namespace platform
