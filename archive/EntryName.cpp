/*
 * Tests whether an entry name would escape the destination, and converts names marked Unicode to
 * the locale's character set.
 */
#include "archive/EntryName.h"

#include "platform/NarrowText.h"
#include "platform/TextEncoding.h"

namespace archive_detail {

bool StaysInsideDestination(std::string_view name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return false;
  const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (driveLetter) return false;

  std::size_t start = 0;
  // Using <= also tests the part after the last separator, even an empty one; an empty name yields
  // one empty part and passes.
  while (start <= name.size()) {
    std::size_t end = platform::FindSeparator(name, start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string EntryNameInLocale(std::string_view name, bool unicode) {
  return unicode ? platform::Utf8ToNarrow(name) : std::string(name);
}

}  // namespace archive_detail
