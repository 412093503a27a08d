#pragma once

// Reading one regular file below a folder, and writing one there, through no
// symbolic link on the way: as the tool reaches the files of a package
// folder.

#include <optional>
#include <string>

namespace pack {

// The bytes of the regular file at `relative` ("/" or "\" between names)
// below the folder `folder`, up to `maxBytes`; empty when it is missing, not
// a regular file, reached through a link, larger, or unreadable.
std::optional<std::string> ReadFileBelow(const std::string& folder, const std::string& relative,
                                         std::size_t maxBytes);

// Writes all of `bytes` to the open file `file`, resuming after a partial
// write. False when a write fails.
bool WriteAll(int file, const std::string& bytes);

// Writes `bytes` to the new file at `relative` below `folder`, making the
// folders on its way. False when it cannot.
bool WriteFileBelow(const std::string& folder, const std::string& relative,
                    const std::string& bytes);

}  // namespace pack
