#pragma once

// The folder a package or a source is written into: it must not exist yet
// (the folder it lies in must), or be empty. It is written all or nothing:
// when a write fails, what was written is removed again, and the folder
// itself where it was made.

#include <string>
#include <vector>

#include "tools/pack/PackageFiles.h"

namespace pack {

// "" when `path` may take the output, else why not.
std::string WhyNotOutputFolder(const std::string& path);

// Writes `files` (folders before what they hold) into the folder `path`.
// "" on success, else what failed.
std::string WriteOutputFolder(const std::string& path, const std::vector<OutputFile>& files);

}  // namespace pack
