#pragma once

// One reason why a source or a package is refused: a stable code for
// scripts, the file or name it concerns, and what is wrong, in words that
// say what to do about it.

#include <string>
#include <vector>

namespace pack {

struct Problem {
  std::string code;
  std::string object;  // a path relative to the folder read, or "package.xml:LINE"
  std::string text;
};

using Problems = std::vector<Problem>;

}  // namespace pack
