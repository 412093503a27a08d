#pragma once

// The shape of a source folder: package.xml and one folder per profile at
// its top, model folders in each profile folder. Whatever cannot go into a
// package is reported: links and special files (a package holds regular
// files and folders only), files where none belong, and names that cannot
// be served on every system (see NameRules).

#include <vector>

#include "tools/pack/FolderTree.h"
#include "tools/pack/Problem.h"

namespace pack {

struct ProfileFolder {
  const TreeNode* node = nullptr;
  std::vector<const TreeNode*> models;  // sorted byte-wise by name
};

struct SourceLayout {
  const TreeNode* description = nullptr;  // package.xml, where it is a file
  std::vector<ProfileFolder> profiles;    // sorted byte-wise by name
};

SourceLayout ReadLayout(const TreeNode& source, Problems& problems);

}  // namespace pack
