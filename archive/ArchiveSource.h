#pragma once

// A libzip source over a file read through the host, presenting the archive
// from where it begins in that file (see ArchiveStart.h), so that an archive
// reads the same bare or behind any leading bytes, and is opened under the
// host's rules (below the package folder: through no link, a plain file).

#include <zip.h>

#include <cstdint>
#include <memory>

#include "platform/Host.h"

namespace archive_detail {

class ArchiveSource {
 public:
  // `file` holds the archive from `start` to its end, `size`.
  ArchiveSource(std::unique_ptr<platform::InputFile> file, std::uint64_t start, std::uint64_t size);
  ~ArchiveSource() { zip_error_fini(&error_); }
  ArchiveSource(const ArchiveSource&) = delete;
  ArchiveSource& operator=(const ArchiveSource&) = delete;

  // A new libzip source reading this object, which must outlive it; null
  // when libzip cannot make one.
  zip_source_t* MakeSource(zip_error_t* error);

 private:
  static zip_int64_t Call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Answer(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Fail(int code);

  std::unique_ptr<platform::InputFile> file_;
  std::uint64_t start_;
  std::uint64_t length_;        // of the archive: from its start to the file's end
  std::uint64_t position_ = 0;  // in the archive
  zip_error_t error_;
};

}  // namespace archive_detail
