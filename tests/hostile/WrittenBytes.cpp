/*
 * Returns this process's running count of written bytes by scanning the name and value pairs of
 * /proc/self/io for the wchar entry.
 */
#include "tests/hostile/WrittenBytes.h"

#include <fstream>
#include <string>

namespace hostile_testing {

std::optional<std::uint64_t> BytesWrittenSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  // A missing file or an unparsable pair fails the stream and ends the loop, which yields none.
  while (io >> name >> value) {
    if (name == "wchar:") return value;
  }
  return std::nullopt;
}

}  // namespace hostile_testing
