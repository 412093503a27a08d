#include "archive/ZipArchive.h"


#include <algorithm>
#include <cstring>

#include "archive/ArchiveStart.h"

namespace archive_detail {

ZipArchive::ZipArchive(platform::Host& host, const std::string& path, std::uint64_t maxEntries) {
  std::unique_ptr<platform::InputFile> file = host.OpenForReading(path);
  std::uint64_t size = 0;
  if (file == nullptr || !file->Size(size)) return;
  const ArchiveStart start = LocateArchiveStart(*file, size);
  if (start.announcedEntries > maxEntries) {
    tooLarge_ = true;
    return;
  }
  checked_ = CheckLocalHeaders(*file, start);
  source_ = std::make_unique<ArchiveSource>(std::move(file), start.offset, size);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = source_->MakeSource(&error);
  if (source != nullptr) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // The archive owns its source once it is open, and frees it when closed.
    if (archive_ == nullptr) zip_source_free(source);
  }
  zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

std::uint64_t ZipArchive::EntryCount() const {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

bool ZipArchive::ReadRecord(std::uint64_t index, ZipEntryRecord& record) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  constexpr zip_uint64_t kNeeded =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & kNeeded) != kNeeded) return false;
  // Names end at their first NUL, as a C string does.
  const char* raw = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
  // Asked to follow the format strictly, the reader converts a name from
  // code page 437 unless it is marked as UTF-8 (or is plain ASCII): a name
  // that comes back unchanged is Unicode, or the same in every set.
  const char* strict = zip_get_name(archive_, index, ZIP_FL_ENC_STRICT);
  if (raw == nullptr || strict == nullptr) return false;
  record.storedName = raw;
  record.unicodeName = std::strcmp(raw, strict) == 0;
  record.size = stat.size;
  record.packedSize = stat.comp_size;
  record.method = stat.comp_method;
  record.encrypted = stat.encryption_method != ZIP_EM_NONE;
  return true;
}

bool ZipArchive::LocalHeaderAgrees(std::uint64_t index, const ZipEntryRecord& record) const {
  if (index >= checked_.size()) return false;
  const CheckedEntry& entry = checked_[index];
  return entry.localHeaderAgrees && entry.size == record.size && entry.packedSize == record.packedSize;
}

namespace {

// The shortest deflate stream: one empty final block.
constexpr std::uint64_t kShortestDeflateStream = 2;

}  // namespace

OpenZipEntry::OpenZipEntry(const ZipArchive& archive, std::uint64_t index, const ZipEntryRecord& record)
    : recordedSize_(record.size) {
  if (record.encrypted) {
    refusal_ = Refusal::kEncrypted;
  } else if (record.method != ZIP_CM_STORE && record.method != ZIP_CM_DEFLATE) {
    refusal_ = Refusal::kMethod;
  } else if (!archive.LocalHeaderAgrees(index, record)) {
    refusal_ = Refusal::kLocalHeader;
  } else if (record.method == ZIP_CM_DEFLATE && record.packedSize < kShortestDeflateStream) {
    // No deflate stream is that short, not even one of nothing: the record
    // is damaged, whatever the reader would make of it.
    refusal_ = Refusal::kReader;
  } else {
    file_ = zip_fopen_index(archive.handle(), index, 0);
    if (file_ == nullptr) refusal_ = Refusal::kReader;
  }
}

OpenZipEntry::~OpenZipEntry() {
  if (file_ != nullptr) zip_fclose(file_);
}

int OpenZipEntry::Read(void* buffer, unsigned size) {
  constexpr std::size_t kUnpackedBuffer = 64 * 1024;
  if (unpackedOffset_ == unpackedLength_) {
    if (failed_ || overran_) return -1;
    if (unpacked_ == nullptr) unpacked_ = std::make_unique_for_overwrite<char[]>(kUnpackedBuffer);
    // One byte more than is left tells data that go on past the recorded
    // size from data that end there.
    const std::uint64_t left = recordedSize_ - taken_;
    const std::size_t wanted = left < kUnpackedBuffer ? static_cast<std::size_t>(left) + 1 : kUnpackedBuffer;
    const zip_int64_t count = zip_fread(file_, unpacked_.get(), wanted);
    if (count < 0) {
      failed_ = true;
      return -1;
    }
    unpackedLength_ = static_cast<std::size_t>(count);
    if (static_cast<std::uint64_t>(count) > left) {
      overran_ = true;
      unpackedLength_ = static_cast<std::size_t>(left);
    }
    unpackedOffset_ = 0;
    taken_ += unpackedLength_;
    if (unpackedLength_ == 0) return overran_ ? -1 : 0;
  }
  const std::size_t count = std::min<std::size_t>(size, unpackedLength_ - unpackedOffset_);
  std::memcpy(buffer, unpacked_.get() + unpackedOffset_, count);
  unpackedOffset_ += count;
  return static_cast<int>(count);
}

bool OpenZipEntry::Damaged() const {
  if (overran_) return true;
  const int code = zip_error_code_zip(zip_file_get_error(file_));
  return code == ZIP_ER_CRC || code == ZIP_ER_INCONS;
}

}  // namespace archive_detail
