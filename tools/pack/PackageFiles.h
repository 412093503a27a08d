#pragma once

// The files of a package folder made from a plan: one monitor file per
// profile (its archive behind the header) and the package description.

#include <optional>
#include <string>
#include <vector>

#include "tools/pack/PackagePlan.h"
#include "tools/pack/Problem.h"

namespace pack {

// A file of a folder tree to write: its path below the folder ("/" between
// names), and its bytes; or a folder.
struct OutputFile {
  std::string path;
  std::string bytes;
  bool folder = false;
};

// The package's files, the monitor files first in the profiles' order, and
// the length of each one's archive; or empty, with the reasons in
// `problems`, when an archive is longer than a monitor file's 16-bit length
// can tell.
std::optional<std::vector<OutputFile>> MakePackageFiles(const PackagePlan& plan,
                                                        std::vector<std::size_t>& archiveBytes,
                                                        Problems& problems);

}  // namespace pack
