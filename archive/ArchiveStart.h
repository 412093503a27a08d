#pragma once

// Where a zip archive begins inside a file that holds other bytes in front
// of it (a monitor file's header). Recorded offsets in an archive count from
// its own start; a reader that takes them from the start of the file misses
// by the length of what stands in front. The classic end record lets a
// reader work that out, but a zip64 end record is found by its recorded
// offset, so the start is found here, from the end records, and the archive
// is then presented to the reader from that start.

#include <cstdint>

#include "platform/Host.h"

namespace archive_detail {

struct ArchiveStart {
  // The offset in the file at which the archive begins: where the last
  // end-of-central-directory record (and its zip64 record, where there is
  // one) says it must. 0 when the file holds no such record or its values
  // do not fit the file; the reader then judges the file as it stands.
  std::uint64_t offset = 0;
  // The entries that record announces (0 when there is none).
  std::uint64_t announcedEntries = 0;
  // Where the central directory stands, from the archive's start, and its
  // size, as the end record (or its zip64 record) gives them; found only
  // when the start is.
  bool directoryFound = false;
  std::uint64_t directoryOffset = 0;
  std::uint64_t directorySize = 0;
};

// Where the archive in `file` (of `size` bytes) begins.
ArchiveStart LocateArchiveStart(platform::InputFile& file, std::uint64_t size);

}  // namespace archive_detail
