#pragma once

// An entry's central directory record, as the extraction uses it.

#include <unzip.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace archive_detail {

class EntryRecord {
 public:
  // Entry names of up to 259 bytes fit, with their terminating NUL.
  static constexpr std::size_t kNameBufferSize = 260;

  // Reads the record of the archive's current entry. Sizes that the record
  // keeps in its zip64 extra block are taken from there: the reader leaves
  // them at 0xFFFFFFFF. False when the record cannot be read.
  bool ReadCurrent(unzFile archive);

  const unz_file_info64& info() const { return info_; }
  // The name as recorded, cut to the buffer; `NameCutShort` says when it was.
  std::string_view storedName() const;
  bool NameCutShort() const { return info_.size_filename >= kNameBufferSize; }
  std::string_view extraField() const { return extra_; }

 private:
  // Extra fields are short; a longer one is read again into `longExtra_`.
  static constexpr std::size_t kShortExtraSize = 1024;

  unz_file_info64 info_{};
  char name_[kNameBufferSize] = {};
  char shortExtra_[kShortExtraSize] = {};
  std::vector<char> longExtra_;
  std::string_view extra_;
};

}  // namespace archive_detail
