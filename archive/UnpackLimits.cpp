/*
 * Sums each record's recorded size plus `perEntry`, refusing the archive once that total would
 * pass `left`.
 */
#include "archive/UnpackLimits.h"

namespace archive_detail {

bool WithinUnpackLimits(const ZipArchive& archive, std::uint64_t left, std::uint64_t perEntry) {
  const std::uint64_t entries = archive.EntryCount();
  if (entries > kMaxEntries) return false;
  std::uint64_t unpacked = 0;
  ZipEntryRecord record;
  for (std::uint64_t index = 0; index < entries; ++index) {
    if (!archive.ReadRecord(index, record)) break;
    // Subtracting never wraps, since unpacked stays within left: left 100, unpacked 90, size 8,
    // perEntry 4 fails.
    if (record.size > left - unpacked || perEntry > left - unpacked - record.size) return false;
    unpacked += record.size + perEntry;
  }
  return true;
}

}  // namespace archive_detail
