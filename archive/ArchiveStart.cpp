#include "archive/ArchiveStart.h"

#include <string>

#include "archive/LittleEndian.h"
#include "archive/ReadAt.h"

namespace archive_detail {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kZip64LocatorSize = 20;
constexpr std::uint64_t kZip64EndFixedSize = 56;
// The end record with the longest comment it can carry.
constexpr std::uint64_t kEndSearchSpan = kEndSize + 0xFFFF;

// The start an archive has when its zip64 end record, which the locator
// before `end` points to, actually stands where it is found, and the entries
// and central directory that record announces. Returns false when there is
// no zip64 record.
bool Zip64Start(platform::InputFile& file, std::uint64_t end, ArchiveStart& start) {
  if (end < kZip64LocatorSize + kZip64EndFixedSize) return false;
  const std::uint64_t locator = end - kZip64LocatorSize;
  const std::string bytes = ReadAt(file, locator, kZip64LocatorSize);
  if (bytes.empty() || LittleEndian(bytes, 0, 4) != kZip64LocatorSignature) return false;
  const std::uint64_t recorded = LittleEndian(bytes, 8, 8);
  // The record ends where the locator begins; its own size field says how
  // far back it starts (56 bytes without extensible data).
  const std::uint64_t at = locator - kZip64EndFixedSize;
  const std::string record = ReadAt(file, at, kZip64EndFixedSize);
  if (record.empty() || LittleEndian(record, 0, 4) != kZip64EndSignature ||
      LittleEndian(record, 4, 8) != kZip64EndFixedSize - 12 || at < recorded) {
    return false;
  }
  start.offset = at - recorded;
  start.announcedEntries = LittleEndian(record, 32, 8);
  start.directorySize = LittleEndian(record, 40, 8);
  start.directoryOffset = LittleEndian(record, 48, 8);
  start.directoryFound = true;
  return true;
}

}  // namespace

ArchiveStart LocateArchiveStart(platform::InputFile& file, std::uint64_t size) {
  if (size < kEndSize) return {};
  const std::uint64_t span = size < kEndSearchSpan ? size : kEndSearchSpan;
  const std::string tail = ReadAt(file, size - span, span);
  if (tail.empty()) return {};
  // The last end record, as the reader itself takes it.
  for (std::uint64_t i = span - kEndSize + 1; i-- > 0;) {
    if (LittleEndian(tail, i, 4) != kEndSignature) continue;
    const std::uint64_t end = size - span + i;
    ArchiveStart start;
    if (Zip64Start(file, end, start)) return start;
    start.announcedEntries = LittleEndian(tail, i + 10, 2);
    const std::uint64_t directorySize = LittleEndian(tail, i + 12, 4);
    const std::uint64_t directoryOffset = LittleEndian(tail, i + 16, 4);
    if (directoryOffset + directorySize > end) return {0, start.announcedEntries};
    start.offset = end - (directoryOffset + directorySize);
    start.directoryOffset = directoryOffset;
    start.directorySize = directorySize;
    start.directoryFound = true;
    return start;
  }
  return {};
}

}  // namespace archive_detail
