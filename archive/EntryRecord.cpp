#include "archive/EntryRecord.h"

#include <cstring>

#include "archive/ExtraField.h"

namespace archive_detail {
namespace {

// The longest extra field a directory record can carry.
constexpr std::size_t kExtraBufferSize = 0xFFFF;
constexpr unsigned kZip64Block = 0x0001;
constexpr std::uint64_t kSaturated32 = 0xFFFFFFFF;

// A zip64 block holds, in this order, the unpacked size, the packed size and
// the local header's offset, each only when its 32-bit field is saturated.
void TakeZip64Sizes(std::string_view extraField, unz_file_info64& info) {
  const auto block = FindExtraBlock(extraField, kZip64Block);
  if (!block.has_value()) return;
  std::size_t at = 0;
  for (ZPOS64_T* size : {&info.uncompressed_size, &info.compressed_size}) {
    if (*size != kSaturated32) continue;
    if (at + 8 > block->size()) return;
    *size = LittleEndian(*block, at, 8);
    at += 8;
  }
}

}  // namespace

EntryRecord::EntryRecord() : extra_(kExtraBufferSize) {}

bool EntryRecord::ReadCurrent(unzFile archive) {
  info_ = {};
  std::memset(name_, 0, sizeof name_);
  if (unzGetCurrentFileInfo64(archive, &info_, name_, kNameBufferSize, extra_.data(), extra_.size(), nullptr, 0) !=
      UNZ_OK) {
    return false;
  }
  TakeZip64Sizes(extraField(), info_);
  return true;
}

std::string_view EntryRecord::storedName() const {
  // A name that fills the buffer has no NUL; never read past the buffer.
  return std::string_view(name_, strnlen(name_, kNameBufferSize));
}

std::string_view EntryRecord::extraField() const {
  return std::string_view(extra_.data(), info_.size_file_extra < extra_.size() ? info_.size_file_extra : extra_.size());
}

}  // namespace archive_detail
