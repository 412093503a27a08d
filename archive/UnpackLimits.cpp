#include "archive/UnpackLimits.h"

#include "archive/EntryRecord.h"

namespace archive_detail {

bool WithinUnpackLimits(unzFile archive) {
  std::uint64_t entries = 0;
  std::uint64_t unpacked = 0;
  EntryRecord record;
  for (int at = unzGoToFirstFile(archive); at == UNZ_OK; at = unzGoToNextFile(archive)) {
    if (!record.ReadCurrent(archive)) break;
    unpacked += record.info().uncompressed_size;
    if (++entries > kMaxEntries || unpacked > kMaxUnpackedBytes) return false;
  }
  return true;
}

}  // namespace archive_detail
