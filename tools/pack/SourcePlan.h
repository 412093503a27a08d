#pragma once

// Reads a package's source and checks everything that can be told before a
// byte is written: the layout and names (SourceLayout), the description
// (SourceDescription), that the two describe each other, every model's
// version, and that each profile stays within what the tool unpacks from
// one archive.

#include <optional>
#include <string>

#include "tools/pack/FolderTree.h"
#include "tools/pack/PackagePlan.h"
#include "tools/pack/Problem.h"

namespace pack {

// The source folder at `path`, read into memory.
std::optional<TreeNode> ReadSource(const std::string& path, Problems& problems);

// The plan of the package `source` makes, or empty with every mistake in
// `problems`.
std::optional<PackagePlan> PlanPackage(const TreeNode& source, Problems& problems);

}  // namespace pack
