#include "archive/EntryRecord.h"

#include <cstring>

#include "archive/ExtraField.h"

namespace archive_detail {
namespace {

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

bool EntryRecord::ReadCurrent(unzFile archive) {
  info_ = {};
  std::memset(name_, 0, sizeof name_);
  if (unzGetCurrentFileInfo64(archive, &info_, name_, kNameBufferSize, shortExtra_, kShortExtraSize, nullptr, 0) !=
      UNZ_OK) {
    return false;
  }
  if (info_.size_file_extra <= kShortExtraSize) {
    extra_ = std::string_view(shortExtra_, info_.size_file_extra);
  } else {
    longExtra_.resize(info_.size_file_extra);
    if (unzGetCurrentFileInfo64(archive, &info_, nullptr, 0, longExtra_.data(), longExtra_.size(), nullptr, 0) !=
        UNZ_OK) {
      return false;
    }
    extra_ = std::string_view(longExtra_.data(), longExtra_.size());
  }
  TakeZip64Sizes(extra_, info_);
  return true;
}

std::string_view EntryRecord::storedName() const {
  // A name that fills the buffer has no NUL; never read past the buffer.
  return std::string_view(name_, strnlen(name_, kNameBufferSize));
}

}  // namespace archive_detail
