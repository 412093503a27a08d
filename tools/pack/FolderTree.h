#pragma once

// A folder read into memory with everything below it, without following a
// symbolic link anywhere: each folder is opened beneath the one it lies in,
// so what is read is what the names stood for, and a file's bytes are the
// ones packed and parsed alike.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pack {

struct TreeNode {
  enum class Kind { kFile, kFolder, kLink, kOther };

  std::string name;
  Kind kind = Kind::kOther;
  std::string bytes;               // a file's content, up to the bound given to ReadFolderTree
  std::uint64_t size = 0;          // a file's full size
  bool unreadable = false;         // a file or folder that could not be read
  std::vector<TreeNode> children;  // a folder's entries, sorted byte-wise by name
};

// The folder at `path` (which may itself be reached through links) and
// everything below it. Files larger than `maxFileBytes` keep only their
// size. Empty, with the system's reason in `cause`, when the folder cannot
// be opened.
std::optional<TreeNode> ReadFolderTree(const std::string& path, std::uint64_t maxFileBytes,
                                       std::string& cause);

// Visits every node below `root` with its path relative to `root` ("/"
// between the names), folders before what they hold.
template <typename Visit>
void ForEachBelow(const TreeNode& root, Visit&& visit, const std::string& prefix = "") {
  for (const TreeNode& child : root.children) {
    const std::string path = prefix + child.name;
    visit(child, path);
    if (child.kind == TreeNode::Kind::kFolder) ForEachBelow(child, visit, path + "/");
  }
}

}  // namespace pack
