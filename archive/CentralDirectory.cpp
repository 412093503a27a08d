/*
 * Walks an archive's central directory one record at a time, reading each fixed part and then the
 * name and extra field straight from the file. The constructor turns the start from
 * LocateArchiveStart into absolute bounds in the file. Next moves through those bounds and counts
 * down the announced entries, so it reads no record beyond that count or past the directory's end.
 */
#include "archive/CentralDirectory.h"

#include <limits>

#include "archive/LittleEndian.h"
#include "archive/ReadAt.h"

namespace archive_detail {
namespace {

constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint64_t kFixedSize = 46;

// `a + b`, or false where it would not fit.
bool Add(std::uint64_t a, std::uint64_t b, std::uint64_t& sum) {
  // Checks the headroom before adding, so a sum past 2^64 is refused instead of wrapping.
  if (b > std::numeric_limits<std::uint64_t>::max() - a) return false;
  sum = a + b;
  return true;
}

}  // namespace

CentralDirectoryWalk::CentralDirectoryWalk(platform::InputFile& file, const ArchiveStart& start) : file_(file) {
  // With no directory, or with bounds that overflow, left_ stays 0 and Next returns false at once.
  if (!start.directoryFound || !Add(start.offset, start.directoryOffset, at_) ||
      !Add(at_, start.directorySize, end_)) {
    return;
  }
  left_ = start.announcedEntries;
}

bool CentralDirectoryWalk::Next(CentralRecord& record) {
  if (left_ == 0) return false;
  const std::uint64_t announced = left_;
  // Any early return below therefore ends the walk for good.
  left_ = 0;  // ended, unless this record reads
  // at_ only advances by a size already checked against end_ - at_, so this difference cannot
  // wrap.
  if (end_ - at_ < kFixedSize) return false;
  const std::string fixed = ReadAt(file_, at_, kFixedSize);
  if (fixed.empty() || LittleEndian(fixed, 0, 4) != kCentralSignature) return false;
  const std::uint64_t nameLength = LittleEndian(fixed, 28, 2);
  const std::uint64_t extraLength = LittleEndian(fixed, 30, 2);
  const std::uint64_t commentLength = LittleEndian(fixed, 32, 2);
  // The comment is counted so the walk can step past it, but it is never read.
  const std::uint64_t size = kFixedSize + nameLength + extraLength + commentLength;
  if (end_ - at_ < size) return false;
  const std::string variable = ReadAt(file_, at_ + kFixedSize, nameLength + extraLength);
  if (variable.size() != nameLength + extraLength) return false;

  record.flags = static_cast<std::uint16_t>(LittleEndian(fixed, 8, 2));
  record.method = static_cast<std::uint16_t>(LittleEndian(fixed, 10, 2));
  record.crc = static_cast<std::uint32_t>(LittleEndian(fixed, 16, 4));
  record.values.packedSize = LittleEndian(fixed, 20, 4);
  record.values.size = LittleEndian(fixed, 24, 4);
  record.values.offset = LittleEndian(fixed, 42, 4);
  WidenCentralValues(std::string_view(variable).substr(nameLength), record.values);
  record.name = variable.substr(0, nameLength);
  at_ += size;
  left_ = announced - 1;
  return true;
}

}  // namespace archive_detail
