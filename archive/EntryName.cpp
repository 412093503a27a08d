#include "archive/EntryName.h"

#include <zlib.h>

#include "platform/NarrowText.h"
#include "platform/TextEncoding.h"

namespace archive_detail {

bool StaysInsideDestination(std::string_view name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return false;
  const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (driveLetter) return false;

  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = platform::FindSeparator(name, start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

namespace {

constexpr std::uint64_t kUtf8NameFlag = 0x800;
constexpr unsigned kUnicodePathField = 0x7075;

unsigned Little16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The UTF-8 name of an Info-ZIP Unicode path field made for `storedName`,
// or nothing: the field holds a version (1), the CRC-32 of the stored name
// it was made for, and the name.
bool UnicodePath(std::string_view storedName, std::string_view extra, std::string_view& unicode) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const unsigned id = Little16(extra, at);
    const std::size_t size = Little16(extra, at + 2);
    if (at + 4 + size > extra.size()) return false;
    if (id == kUnicodePathField && size >= 5 && extra[at + 4] == 1) {
      const std::uint32_t recorded = Little16(extra, at + 5) | (std::uint32_t{Little16(extra, at + 7)} << 16);
      const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(storedName.data()),
                              static_cast<uInt>(storedName.size()));
      if (crc != recorded) return false;
      unicode = extra.substr(at + 9, size - 5);
      return true;
    }
    at += 4 + size;
  }
  return false;
}

}  // namespace

std::string EntryNameInLocale(std::string_view storedName, std::uint64_t flags, std::string_view extraField) {
  if ((flags & kUtf8NameFlag) != 0) return platform::Utf8ToNarrow(storedName);
  std::string_view unicode;
  if (UnicodePath(storedName, extraField, unicode)) return platform::Utf8ToNarrow(unicode);
  return std::string(storedName);
}

}  // namespace archive_detail
