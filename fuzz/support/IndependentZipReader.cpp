/*
 * Reads a zip image in memory with libarchive's seekable zip reader and records each entry's name,
 * type, data and damage, stopping at a fatal error or when the data budget runs out.
 */
#include "fuzz/support/IndependentZipReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace fuzz_support {
namespace {

struct ArchiveReadDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};

}  // namespace

IndependentReading ReadIndependently(const std::uint8_t* bytes, std::size_t size, std::size_t maxDataBytes) {
  IndependentReading reading;
  // The deleter frees the reader on every return path.
  const std::unique_ptr<archive, ArchiveReadDeleter> reader(archive_read_new());
  if (reader == nullptr) return reading;
  archive_read_support_format_zip_seekable(reader.get());
  if (archive_read_open_memory(reader.get(), bytes, size) != ARCHIVE_OK) return reading;

  std::size_t budget = maxDataBytes;
  for (;;) {
    archive_entry* entry = nullptr;
    const int header = archive_read_next_header(reader.get(), &entry);
    if (header == ARCHIVE_EOF) {
      reading.complete = true;
      return reading;
    }
    // A fatal header ends the walk; the entries already read are kept and complete stays false.
    if (header == ARCHIVE_FATAL || entry == nullptr) return reading;
    IndependentEntry read;
    const char* name = archive_entry_pathname(entry);
    read.name = name != nullptr ? name : "";
    read.regularFile = archive_entry_filetype(entry) == AE_IFREG;
    // Any status short of ARCHIVE_OK, such as a warning, marks the entry damaged, as does
    // encryption.
    read.damaged = header != ARCHIVE_OK || archive_entry_is_encrypted(entry);
    char buffer[4096];
    for (;;) {
      const la_ssize_t count = archive_read_data(reader.get(), buffer, sizeof buffer);
      if (count == 0) break;
      if (count < 0) {
        read.damaged = true;
        break;
      }
      // An entry that overruns the budget is dropped whole; with 10000 bytes, chunks of 4096 and
      // 4096 leave 1808, so a third 4096-byte chunk returns without this entry.
      if (static_cast<std::size_t>(count) > budget) return reading;
      budget -= static_cast<std::size_t>(count);
      read.data.append(buffer, static_cast<std::size_t>(count));
    }
    reading.entries.push_back(std::move(read));
  }
}

}  // namespace fuzz_support
