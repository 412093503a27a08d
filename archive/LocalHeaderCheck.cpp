/*
 * Compares each local header with its central record. CheckLocalHeaders walks the directory, and
 * for each record LocalHeaderAgrees reads the fixed 30 bytes, then the name and extra field, at
 * the offset the record gives from the archive's start.
 */
#include "archive/LocalHeaderCheck.h"

#include <limits>
#include <string>
#include <string_view>

#include "archive/LittleEndian.h"
#include "archive/ReadAt.h"

namespace archive_detail {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint64_t kFixedSize = 30;
constexpr std::uint64_t kDataDescriptorFlag = 0x8;
constexpr std::uint64_t kEncryptedFlag = 0x1;

}  // namespace

bool LocalHeaderAgrees(platform::InputFile& file, std::uint64_t archiveStart, const CentralRecord& central) {
  // Refuses an offset so large that adding the start and the fixed size would wrap.
  if (central.values.offset > std::numeric_limits<std::uint64_t>::max() - archiveStart - kFixedSize) return false;
  const std::uint64_t at = archiveStart + central.values.offset;
  const std::string fixed = ReadAt(file, at, kFixedSize);
  // Whether the entry is encrypted is told by both: the reader would go by
  // the central record, and what the local one says is what was written.
  if (fixed.empty() || LittleEndian(fixed, 0, 4) != kLocalSignature || LittleEndian(fixed, 8, 2) != central.method ||
      (LittleEndian(fixed, 6, 2) & kEncryptedFlag) != (central.flags & kEncryptedFlag)) {
    return false;
  }
  const std::uint64_t nameLength = LittleEndian(fixed, 26, 2);
  const std::uint64_t extraLength = LittleEndian(fixed, 28, 2);
  if (nameLength != central.name.size()) return false;
  const std::string variable = ReadAt(file, at + kFixedSize, nameLength + extraLength);
  if (variable.size() != nameLength + extraLength || variable.compare(0, nameLength, central.name) != 0) return false;
  // With bit 3 set, the checksum and sizes come after the data, so only the signature, method,
  // encryption flag and name are compared.
  if ((LittleEndian(fixed, 6, 2) & kDataDescriptorFlag) != 0) return true;

  WideValues local;
  local.packedSize = LittleEndian(fixed, 18, 4);
  local.size = LittleEndian(fixed, 22, 4);
  WidenLocalSizes(std::string_view(variable).substr(nameLength), local);
  return LittleEndian(fixed, 14, 4) == central.crc && local.size == central.values.size &&
         local.packedSize == central.values.packedSize;
}

std::vector<CheckedEntry> CheckLocalHeaders(platform::InputFile& file, const ArchiveStart& start) {
  std::vector<CheckedEntry> entries;
  CentralDirectoryWalk walk(file, start);
  CentralRecord record;
  while (walk.Next(record)) {
    // An entry that disagrees is recorded as false and the walk goes on; only a record the walk
    // cannot read ends the list.
    entries.push_back({LocalHeaderAgrees(file, start.offset, record), record.values.size, record.values.packedSize});
  }
  return entries;
}

}  // namespace archive_detail
