#include "archive/EntryName.h"

#include <zlib.h>

#include "archive/ExtraField.h"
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

// The UTF-8 name of an Info-ZIP Unicode path block made for `storedName`,
// or nothing: the block holds a version (1), the CRC-32 of the stored name
// it was made for, and the name.
bool UnicodePath(std::string_view storedName, std::string_view extra, std::string_view& unicode) {
  const auto block = FindExtraBlock(extra, kUnicodePathField);
  if (!block.has_value() || block->size() < 5 || (*block)[0] != 1) return false;
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(storedName.data()),
                          static_cast<uInt>(storedName.size()));
  if (crc != LittleEndian(*block, 1, 4)) return false;
  unicode = block->substr(5);
  return true;
}

}  // namespace

std::string EntryNameInLocale(std::string_view storedName, std::uint64_t flags, std::string_view extraField) {
  if ((flags & kUtf8NameFlag) != 0) return platform::Utf8ToNarrow(storedName);
  std::string_view unicode;
  if (UnicodePath(storedName, extraField, unicode)) return platform::Utf8ToNarrow(unicode);
  return std::string(storedName);
}

}  // namespace archive_detail
