#pragma once

// The local headers of an archive against its central directory. The
// reader takes an entry's checksum, sizes and method from the central
// record, but finds its data through the local header, and checks neither
// against the other: an entry whose two headers disagree could unpack as
// something other than its record says. Every entry is checked here, so
// that one that disagrees is refused on its own.

#include <cstdint>
#include <vector>

#include "archive/ArchiveStart.h"
#include "archive/CentralDirectory.h"
#include "platform/Host.h"

namespace archive_detail {

// True when the local header `central` points to (its offset counted from
// `archiveStart` in `file`) has the local header signature and the same
// method, encryption flag, name length and name bytes, and, unless it says its checksum and
// sizes follow the data (general-purpose flag bit 3), the same checksum,
// packed and unpacked size, zip64 fields applied on both sides.
bool LocalHeaderAgrees(platform::InputFile& file, std::uint64_t archiveStart, const CentralRecord& central);

// One entry of the central directory, checked.
struct CheckedEntry {
  bool localHeaderAgrees = false;
  // The sizes its central record gives, to hold against the reader's own
  // record of the entry.
  std::uint64_t size = 0;
  std::uint64_t packedSize = 0;
};

// Every entry of the directory `start` locates, in its order, up to the
// first record that cannot be read.
std::vector<CheckedEntry> CheckLocalHeaders(platform::InputFile& file, const ArchiveStart& start);

}  // namespace archive_detail
