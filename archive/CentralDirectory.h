#pragma once

// A walk through an archive's central directory, record by record, reading
// each from the file as it goes (the reader holds the directory itself; a
// second copy of every name is not kept).

#include <cstdint>
#include <string>

#include "archive/ArchiveStart.h"
#include "archive/Zip64Field.h"
#include "platform/Host.h"

namespace archive_detail {

// What a central record says about its entry's local header and data.
struct CentralRecord {
  std::uint16_t flags = 0;  // general purpose
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  WideValues values;  // sizes and the local header's offset, zip64 fields applied
  std::string name;   // as stored
};

class CentralDirectoryWalk {
 public:
  // The directory that `start` locates in `file`; no record when it found
  // none. The walk reads at most the entries the end record announces.
  CentralDirectoryWalk(platform::InputFile& file, const ArchiveStart& start);

  // The next record, in the directory's order. False at the end, and at the
  // first record that cannot be read or runs past the directory's end,
  // after which the walk stays ended.
  bool Next(CentralRecord& record);

 private:
  platform::InputFile& file_;
  std::uint64_t at_ = 0;   // in the file
  std::uint64_t end_ = 0;  // of the directory, in the file
  std::uint64_t left_ = 0;  // records still announced
};

}  // namespace archive_detail
