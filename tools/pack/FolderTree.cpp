/*
 * Reads a folder and everything below it into TreeNode values. ReadFolder lists a folder, stats
 * each entry without following links, and sorts the entries by name. It then reads each file
 * through ReadFile and descends into each subfolder opened with openat and O_NOFOLLOW. A file's
 * kind is checked again on the descriptor actually opened, so an entry replaced after listing is
 * recorded as what was opened. Unreadable entries are marked on their node rather than ending the
 * walk; only the top folder failing to open or list fails ReadFolderTree.
 */
#include "tools/pack/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Descriptor.h"

namespace pack {
namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryPtr = std::unique_ptr<DIR, DirectoryCloser>;

// O_NOFOLLOW makes opening a link fail, and O_NONBLOCK keeps a FIFO from stalling the open of a
// file.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

TreeNode::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return TreeNode::Kind::kFile;
  if (S_ISDIR(mode)) return TreeNode::Kind::kFolder;
  if (S_ISLNK(mode)) return TreeNode::Kind::kLink;
  return TreeNode::Kind::kOther;
}

// Reads the file `node.name` of the folder `folder`, as long as it stays the
// regular file it was listed as.
void ReadFile(int folder, TreeNode& node, std::uint64_t maxFileBytes) {
  const platform::Descriptor file(::openat(folder, node.name.c_str(), kFileFlags));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0) {
    node.unreadable = true;
    return;
  }
  // The kind is taken again from the opened file: a name that now stands for a folder or device
  // gets that kind, and no bytes.
  node.kind = KindOf(info.st_mode);
  if (node.kind != TreeNode::Kind::kFile) return;
  node.size = static_cast<std::uint64_t>(info.st_size);
  // Over the bound, only the size is kept and the bytes stay empty.
  if (node.size > maxFileBytes) return;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      node.unreadable = true;
      return;
    }
    if (count == 0) break;
    node.bytes.append(buffer, static_cast<std::size_t>(count));
    // A file that grows while it is read is cut at the bound, and the size
    // told is the one read.
    if (node.bytes.size() > maxFileBytes) break;
  }
  // With a bound of 10 and a file that grew from 8 bytes to 70000, the first read appends up to
  // 65536 bytes and the loop breaks. The size becomes the count read, and the bytes are dropped.
  node.size = node.bytes.size();
  if (node.size > maxFileBytes) node.bytes.clear();
}

void ReadFolder(int folder, TreeNode& node, std::uint64_t maxFileBytes) {
  // fdopendir takes ownership of the descriptor it is given, and closedir closes it. The copy
  // leaves `folder` open for the fstatat and openat calls that follow.
  const int listed = ::dup(folder);
  DirectoryPtr directory(listed >= 0 ? ::fdopendir(listed) : nullptr);
  if (directory == nullptr) {
    // When fdopendir fails it has not taken the copy, so it is closed here.
    if (listed >= 0) ::close(listed);
    node.unreadable = true;
    return;
  }
  // errno is cleared before each readdir, because readdir returns null both at the end of the
  // listing and on error; only errno tells the two apart.
  for (errno = 0; const dirent* entry = ::readdir(directory.get()); errno = 0) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    TreeNode child;
    child.name = name;
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      child.unreadable = true;
    } else {
      child.kind = KindOf(info.st_mode);
    }
    node.children.push_back(std::move(child));
  }
  if (errno != 0) node.unreadable = true;
  // std::string's < compares the names as unsigned bytes, which gives the byte-wise order TreeNode
  // promises.
  std::sort(node.children.begin(), node.children.end(),
            [](const TreeNode& a, const TreeNode& b) { return a.name < b.name; });

  for (TreeNode& child : node.children) {
    if (child.unreadable) continue;
    if (child.kind == TreeNode::Kind::kFile) {
      ReadFile(folder, child, maxFileBytes);
    } else if (child.kind == TreeNode::Kind::kFolder) {
      // `below` stays open through the whole recursive read of the subfolder and is closed when
      // this branch ends.
      const platform::Descriptor below(::openat(folder, child.name.c_str(), kFolderFlags));
      if (!below.valid()) {
        child.unreadable = true;
        continue;
      }
      ReadFolder(below.get(), child, maxFileBytes);
    }
  }
}

}  // namespace

std::optional<TreeNode> ReadFolderTree(const std::string& path, std::uint64_t maxFileBytes,
                                       std::string& cause) {
  const platform::Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    cause = std::strerror(errno);
    return std::nullopt;
  }
  TreeNode root;
  root.kind = TreeNode::Kind::kFolder;
  ReadFolder(folder.get(), root, maxFileBytes);
  if (root.unreadable) {
    cause = "the folder cannot be listed";
    return std::nullopt;
  }
  return root;
}

}  // namespace pack
