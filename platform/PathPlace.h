#pragma once

// Where a path, as the logic forms it, lies: judged by how it was built, not
// by its text after mapping separators. The logic builds its absolute paths
// below the package folder by appending a separator and a relative part to
// the current directory's exact text, so a path that begins with that text
// and then a separator means the package folder, whatever bytes its path
// holds: a "\" in a folder name, or a last byte that a two-byte character
// set would read as the lead byte of a character with the separator.

#include <string>
#include <string_view>

namespace platform {

enum class PathKind {
  kBelow,     // below the anchor folder; `native` is relative to it
  kAncestor,  // a folder the anchor folder lies in; `native` is the whole path
  kElsewhere, // anywhere else; `native` is the whole path
};

struct PathPlace {
  PathKind kind = PathKind::kElsewhere;
  std::string native;  // in the system's form ("/" separators)
};

// Places `path` (logic form: "\" or "/" separators) against the folder whose
// absolute path is exactly `anchor` (as the system reported it; empty when
// unknown). A relative path lies below the anchor. The anchor itself is
// below it, as ".".
PathPlace PlacePath(std::string_view path, std::string_view anchor);

}  // namespace platform
