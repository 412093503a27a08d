#pragma once

// Owners of libzip's objects for the extraction: the open archive and an open
// entry. The archive is read through the host like every other file, so that
// it is opened under the same rules (below the package folder: through no
// link), and from where it begins, whatever stands in front of it.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveSource.h"
#include "archive/LocalHeaderCheck.h"
#include "platform/Host.h"

namespace archive_detail {

// What the extraction takes from an entry's central directory record.
struct ZipEntryRecord {
  // The name as stored, or the Unicode name that an Info-ZIP Unicode path
  // field made for that stored name (its CRC matches) gives.
  std::string storedName;
  // The name is Unicode (UTF-8): general-purpose flag bit 11, or the path
  // field above.
  bool unicodeName = false;
  std::uint64_t size = 0;        // unpacked, as recorded
  std::uint64_t packedSize = 0;  // as recorded
  std::uint16_t method = 0;
  bool encrypted = false;
};

class ZipArchive {
 public:
  // Opens the archive in the file at `path`. `announced` (the entries its
  // end record announces) is taken before the central directory is read,
  // which the reader holds in memory whole: an archive announcing more than
  // `maxEntries` is not opened, and `tooLarge` says so.
  ZipArchive(platform::Host& host, const std::string& path, std::uint64_t maxEntries);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool IsOpen() const { return archive_ != nullptr; }
  bool TooLarge() const { return tooLarge_; }
  // The entries, in the order of the central directory.
  std::uint64_t EntryCount() const;
  // False when the entry's record cannot be read.
  bool ReadRecord(std::uint64_t index, ZipEntryRecord& record) const;
  // Whether the entry's local header agrees with its central record (see
  // LocalHeaderCheck.h), that record being the one the reader read as
  // `record`: an entry the check did not reach, or whose sizes it read
  // otherwise, does not.
  bool LocalHeaderAgrees(std::uint64_t index, const ZipEntryRecord& record) const;
  zip_t* handle() const { return archive_; }

 private:
  // Every entry's local header checked, in the directory's order, before the
  // reader takes the file.
  std::vector<CheckedEntry> checked_;
  std::unique_ptr<ArchiveSource> source_;
  zip_t* archive_ = nullptr;
  bool tooLarge_ = false;
};

// An entry of the archive opened for reading, without a password; closed on
// destruction.
class OpenZipEntry {
 public:
  // Only stored (0) and deflated (8) entries are read: the reader would
  // inflate other methods it happens to know, which a monitor file never
  // uses. An encrypted entry (general-purpose flag bit 0) cannot be read:
  // the tool has no password to give. Nor can one whose local header
  // disagrees with its central record.
  OpenZipEntry(const ZipArchive& archive, std::uint64_t index, const ZipEntryRecord& record);
  ~OpenZipEntry();
  OpenZipEntry(const OpenZipEntry&) = delete;
  OpenZipEntry& operator=(const OpenZipEntry&) = delete;

  // Why an entry was not opened.
  enum class Refusal { kNone, kEncrypted, kMethod, kLocalHeader, kReader };

  bool IsOpen() const { return file_ != nullptr; }
  Refusal refusal() const { return refusal_; }
  // Up to `size` bytes of unpacked data: the count, 0 at the end, or -1 on
  // an error. The reader checks the data against the recorded checksum and
  // size as it reaches their end. Data running on past the recorded size
  // fail as soon as they do, after the bytes up to it: the reader is asked
  // for at most one byte beyond, so that no more is even unpacked.
  int Read(void* buffer, unsigned size);
  // After a failed read: the data did not match their checksum or recorded
  // size (rather than failing to be read at all).
  bool Damaged() const;

 private:
  zip_file_t* file_ = nullptr;
  Refusal refusal_ = Refusal::kNone;
  std::uint64_t recordedSize_ = 0;
  std::uint64_t taken_ = 0;  // bytes taken from the reader
  // The reader unpacks far faster into a large buffer than 1024 bytes at a
  // time; reads are served from it.
  std::unique_ptr<char[]> unpacked_;
  std::size_t unpackedLength_ = 0;
  std::size_t unpackedOffset_ = 0;
  bool failed_ = false;
  bool overran_ = false;  // the data went on past the recorded size
};

}  // namespace archive_detail
