#pragma once

// One entry of a profile's archive: a file with its bytes, or an empty
// folder (its name ends in "/"), named from the top of the archive, where
// the model folders stand.

#include <string>

namespace pack {

struct ArchiveItem {
  std::string name;
  std::string bytes;
  bool folder = false;
};

}  // namespace pack
