#pragma once

// Names that are one file where the tool installs them: two that differ only
// in upper and lower case are one file on FAT and exFAT, and two that a
// locale's character set cannot hold alike become one name under that
// locale ("?" taking the place of what it cannot hold).

#include <map>
#include <optional>
#include <string>

namespace pack {

struct NameClash {
  std::string other;         // the earlier name
  std::string characterSet;  // "UTF-8" for names that differ only in case
};

class NameClashes {
 public:
  // Takes `name`; the earlier name it is one file with, where there is one.
  std::optional<NameClash> Add(const std::string& name);

 private:
  std::map<std::string, std::string> seen_;  // character set and case-fold key → name
};

// What a clash of `name` means, completing a sentence that begins with it.
std::string ClashText(const NameClash& clash);

}  // namespace pack
