#pragma once

// Builds zip archives in memory for test fixtures, written here byte by byte
// so that a test controls every field.

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

struct ZipEntry {
  std::string name;
  std::string content;
  // 0 stored, 8 deflated; any other value writes `content` unchanged as the
  // entry's data and records that compression method id.
  int method = 8;
  // General-purpose flag bits (bit 11: the name is UTF-8; bit 3: the local
  // header holds zeros for the checksum and sizes, and a data descriptor
  // after the data holds them), and the extra field of the entry's central
  // record (after the zip64 field, where there is one).
  unsigned flags = 0;
  std::string centralExtra = {};
  // The sizes (and in the central record the local header's offset) kept in
  // zip64 fields (0x0001), the headers holding 0xFFFFFFFF in their place.
  bool zip64 = false;
};

// The bytes of an archive holding `entries` in this order.
std::string BuildZip(const std::vector<ZipEntry>& entries);

// Records `method` as the compression method of the entry at `index` (in
// archive order), in its local and its central header. With a method of 0,
// this turns crafted data written as stored into, say, a deflate stream.
void SetEntryMethod(std::string& archive, std::size_t index, int method);

// The same archive with zip64 end records (a zip64 end record and its
// locator before the classic one). With `saturate`, the classic record holds
// 0xFFFF and 0xFFFFFFFF in every count, size and offset, as writers put it
// when the values do not fit; without, it keeps the real values.
std::string WithZip64EndRecords(const std::string& archive, bool saturate);

// An Info-ZIP Unicode path extra field (0x7075) giving `utf8Name` for an
// entry stored under `storedName`.
std::string UnicodePathField(const std::string& storedName, const std::string& utf8Name);

}  // namespace testing_support
