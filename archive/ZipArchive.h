#pragma once

// Owners of minizip's unzip objects: the open archive and its open entry.
// The archive is read through the host like every other file, so that it is
// opened under the same rules (below the package folder: through no link).

#include <unzip.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Host.h"

namespace archive_detail {

// The file behind an open archive, as minizip's file functions see it: from
// the archive's own start on, whatever stands in front of it.
struct ArchiveStream {
  std::unique_ptr<platform::InputFile> file;
  std::uint64_t start = 0;     // of the archive, in the file
  std::uint64_t position = 0;  // in the file
  std::uint64_t size = 0;      // of the file
  bool failed = false;
};

// An archive read through the host, presented to minizip's 64-bit interface
// from where the archive begins (see ArchiveStart.h), so that it reads the
// same bare or behind any leading bytes; closed (with an entry still open in
// it) on destruction.
class ZipArchive {
 public:
  ZipArchive(platform::Host& host, const std::string& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  unzFile handle() const { return handle_; }

 private:
  ArchiveStream stream_;
  unzFile handle_ = nullptr;
};

// The archive's current entry, opened for reading without a password.
// Closed on destruction unless closed before or left to the archive.
class OpenZipEntry {
 public:
  // `method` is the entry's compression method: only stored (0) and deflated
  // (8) entries can be read. minizip would hand out other methods it knows
  // by id as raw, still compressed data; those count as not openable.
  // An encrypted entry (general-purpose flag bit 0) cannot be read either:
  // without its password the reader would hand out the ciphertext.
  OpenZipEntry(unzFile archive, unsigned long method, unsigned long flags);
  ~OpenZipEntry();
  OpenZipEntry(const OpenZipEntry&) = delete;
  OpenZipEntry& operator=(const OpenZipEntry&) = delete;

  // Why an entry was not opened.
  enum class Refusal { kNone, kEncrypted, kMethod, kReader };

  bool IsOpen() const { return open_; }
  Refusal refusal() const { return refusal_; }
  // Up to `size` bytes of decompressed data: the count, 0 at the end, or a
  // negative code on an error.
  int Read(void* buffer, unsigned size);
  // Closes the entry; UNZ_CRCERROR when all of it was read and its data do
  // not match the stored checksum.
  int Close();
  // Leaves the entry open: the next entry's opening or the archive's
  // closing closes it.
  void LeaveToArchive() { open_ = false; }

 private:
  unzFile archive_;
  Refusal refusal_;
  bool open_;
};

}  // namespace archive_detail
