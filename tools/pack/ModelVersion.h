#pragma once

// A model's version: the ProfileVersion of its montype.xml, read as the tool
// reads it from a store, and required to be a plain number there, so that
// the version the package announces is the one the store holds afterwards.

#include <string>
#include <variant>

namespace pack {

struct VersionRefusal {
  std::string code;
  std::string reason;
};

// The ProfileVersion of the montype.xml `bytes`, or why it has none the
// packing can take.
std::variant<int, VersionRefusal> ReadModelVersion(const std::string& bytes);

}  // namespace pack
