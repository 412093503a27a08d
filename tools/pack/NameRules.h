#pragma once

// Whether a name of the source can be served on every system the tool runs
// on: under each locale's character set, and in a store on any file system
// the tool installs into (FAT and exFAT among them).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pack {

struct NameRefusal {
  std::string code;
  std::string reason;  // completes a sentence that begins with the name
};

// The most bytes a file or folder name may take, and the most an entry
// name of an archive may take as the tool reads it (its buffer holds 260
// bytes with the terminator).
inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr std::size_t kMaxEntryNameBytes = 259;

// One file or folder name.
std::optional<NameRefusal> CheckName(std::string_view name);

// An archive entry's whole name ("/" between the names of the folders on
// its way), in its longest form under any locale.
std::optional<NameRefusal> CheckEntryName(std::string_view entryName);

// The name as a case-insensitive file system compares it: two names with
// the same key are one file on FAT and exFAT.
std::string CaseFoldKey(std::string_view name);

}  // namespace pack
