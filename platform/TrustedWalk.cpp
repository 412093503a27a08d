#include "platform/TrustedWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

namespace platform {
namespace {

// As the system's own resolution allows.
constexpr int kMostLinks = 40;

bool IsTrustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// The link's target, or "" when it cannot be read.
std::string LinkTarget(int folder, const char* name) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlinkat(folder, name, target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return "";
  target.resize(static_cast<std::size_t>(length));
  return target;
}

Descriptor OpenFolder(int at, const char* name) {
  // With O_NOFOLLOW a link opens as itself, which O_DIRECTORY refuses.
  return Descriptor(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct Component {
  std::string name;
  bool ofLink;  // from a link's target rather than the path itself
};

// Whether the entry `name` of the open folder `folder` is a link that no one
// but this user or root can have made.
bool IsTrustedLink(int folder, const char* name) {
  struct stat link;
  struct stat parent;
  if (::fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
      ::fstat(folder, &parent) != 0) {
    return false;
  }
  const bool othersMayRename = (parent.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (parent.st_mode & S_ISVTX) == 0;
  return IsTrustedOwner(link.st_uid) && IsTrustedOwner(parent.st_uid) && !othersMayRename;
}

}  // namespace

Descriptor WalkTrustedFolders(int start, const std::vector<std::string_view>& components) {
  std::deque<Component> pending;
  for (const std::string_view name : components) pending.push_back({std::string(name), false});
  // The folders walked into, the last one current; `start` when empty. A
  // ".." of the path goes back one folder, and never above `start`; one of
  // a link's target goes to the parent the system knows.
  std::vector<Descriptor> walked;
  const auto current = [&] { return walked.empty() ? start : walked.back().get(); };
  int links = 0;
  while (!pending.empty()) {
    const Component component = std::move(pending.front());
    pending.pop_front();
    const std::string& name = component.name;
    if (name.empty() || name == ".") continue;
    if (name == ".." && !component.ofLink) {
      if (walked.empty()) return Descriptor();
      walked.pop_back();
      continue;
    }
    Descriptor next = OpenFolder(current(), name.c_str());
    if (next.valid()) {
      walked.push_back(std::move(next));
      continue;
    }
    if ((errno != ENOTDIR && errno != ELOOP) || ++links > kMostLinks || !IsTrustedLink(current(), name.c_str())) {
      return Descriptor();
    }
    const std::string target = LinkTarget(current(), name.c_str());
    if (target.empty()) return Descriptor();
    // The target's parts come next, each walked by the same rules.
    std::vector<Component> parts;
    for (std::size_t begin = 0; begin <= target.size();) {
      std::size_t end = target.find('/', begin);
      if (end == std::string::npos) end = target.size();
      parts.push_back({target.substr(begin, end - begin), true});
      begin = end + 1;
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
    if (target.front() == '/') {
      Descriptor top(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!top.valid()) return Descriptor();
      walked.push_back(std::move(top));
    }
  }
  return Descriptor(::fcntl(current(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace platform
