/*
 * Presents the bytes of an input file from offset start up to offset size to libzip as a source,
 * so that an archive can be read from within a larger file. MakeSource registers the static Call
 * with this object as its user data, and Call forwards each libzip command to Answer. Answer keeps
 * position_ relative to start, so the object has to outlive the source it makes.
 */
#include "archive/ArchiveSource.h"

namespace archive_detail {

ArchiveSource::ArchiveSource(std::unique_ptr<platform::InputFile> file, std::uint64_t start, std::uint64_t size)
    : file_(std::move(file)), start_(start), length_(size - start) {
  zip_error_init(&error_);
}

zip_source_t* ArchiveSource::MakeSource(zip_error_t* error) {
  return zip_source_function_create(&ArchiveSource::Call, this, error);
}

zip_int64_t ArchiveSource::Call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<ArchiveSource*>(self)->Answer(data, length, command);
}

zip_int64_t ArchiveSource::Fail(int code) {
  zip_error_set(&error_, code, 0);
  return -1;
}

zip_int64_t ArchiveSource::Answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // Opening rewinds to the slice's first byte, so each open reads from offset 0 of the
      // archive.
      if (!file_->Seek(start_)) return Fail(ZIP_ER_SEEK);
      position_ = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::ptrdiff_t count = file_->Read(data, static_cast<std::size_t>(length));
      if (count < 0) return Fail(ZIP_ER_READ);
      position_ += static_cast<std::uint64_t>(count);
      return count;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = length_;
      stat->valid |= ZIP_STAT_SIZE;
      // Only the size is reported, and libzip gets the slice length, not the file's.
      return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t target =
          zip_source_seek_compute_offset(position_, length_, data, length, &error_);
      if (target < 0) return -1;
      if (!file_->Seek(start_ + static_cast<std::uint64_t>(target))) return Fail(ZIP_ER_SEEK);
      position_ = static_cast<std::uint64_t>(target);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(position_);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      return Fail(ZIP_ER_OPNOTSUPP);
  }
}

}  // namespace archive_detail
