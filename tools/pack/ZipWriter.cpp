/*
 * Builds a zip archive in memory with libzip. Write adds every item to an archive over a growable
 * buffer source, closes it and reads the bytes back. GrownByDeflate reopens those bytes read-only
 * to find the deflated entries that did not shrink. WriteZip then writes the archive once more
 * with those entries stored. Entries get a fixed date and fixed Unix modes rather than those of
 * any file on disk.
 */
#include "tools/pack/ZipWriter.h"

#include <zip.h>

#include <memory>

namespace pack {
namespace {

// These deleters let an early return free a data source, or discard an unclosed archive without
// writing it.
struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

// Pairs zip_error_init with zip_error_fini for the error that the libzip open calls fill.
struct ErrorFini {
  zip_error_t error;
  ErrorFini() { zip_error_init(&error); }
  ~ErrorFini() { zip_error_fini(&error); }
  ErrorFini(const ErrorFini&) = delete;
  ErrorFini& operator=(const ErrorFini&) = delete;
};

// 1980-01-01 00:00:00 in the DOS date and time fields.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;
// The upper 16 bits of the external attributes hold the Unix mode: a regular file with rw-r--r--.
constexpr zip_uint32_t kFileAttributes = 0100644u << 16;
// The Unix folder bits, and the MS-DOS folder attribute.
constexpr zip_uint32_t kFolderAttributes = (0040755u << 16) | 0x10;
// The highest deflate level.
constexpr zip_uint32_t kDeflateLevel = 9;

// Adds one item; false when libzip refuses it.
bool AddItem(zip_t* archive, const ArchiveItem& item, bool store) {
  zip_int64_t index = -1;
  if (item.folder) {
    index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
  } else {
    // With freep 0 the source points into item.bytes without taking ownership, so the items must
    // outlive the zip_close that reads them.
    SourcePtr data(zip_source_buffer(archive, item.bytes.data(), item.bytes.size(), 0));
    if (data == nullptr) return false;
    index = zip_file_add(archive, item.name.c_str(), data.get(), ZIP_FL_ENC_UTF_8);
    // The archive owns the data source once the file is added.
    if (index >= 0) data.release();
  }
  if (index < 0) return false;
  const auto entry = static_cast<zip_uint64_t>(index);
  // Folders are always stored; files are stored when the caller asks for it.
  const bool deflate = !item.folder && !store;
  return zip_set_file_compression(archive, entry, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                  deflate ? kDeflateLevel : 0) == 0 &&
         zip_file_set_dostime(archive, entry, kDosTime, kDosDate, 0) == 0 &&
         zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                          item.folder ? kFolderAttributes : kFileAttributes) == 0;
}

// The archive of `items`, each stored where `stored` says so.
std::optional<std::string> Write(const std::vector<ArchiveItem>& items,
                                 const std::vector<bool>& stored, std::string& cause) {
  ErrorFini error;
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error.error));
  if (buffer == nullptr) {
    cause = zip_error_strerror(&error.error);
    return std::nullopt;
  }
  // Kept beyond the archive, which frees its source when it closes.
  zip_source_keep(buffer.get());
  ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error.error));
  if (archive == nullptr) {
    zip_source_free(buffer.get());  // the reference the archive did not take
    cause = zip_error_strerror(&error.error);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!AddItem(archive.get(), items[i], stored[i])) {
      cause = items[i].name + ": " + zip_strerror(archive.get());
      return std::nullopt;
    }
  }
  if (zip_close(archive.get()) != 0) {
    cause = zip_strerror(archive.get());
    return std::nullopt;
  }
  archive.release();  // closed and freed

  // Opening the buffer source again reads, from its start, what zip_close wrote.
  if (zip_source_open(buffer.get()) != 0) {
    cause = zip_error_strerror(zip_source_error(buffer.get()));
    return std::nullopt;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const zip_int64_t count = zip_source_read(buffer.get(), chunk, sizeof chunk);
    if (count < 0) {
      cause = zip_error_strerror(zip_source_error(buffer.get()));
      zip_source_close(buffer.get());
      return std::nullopt;
    }
    if (count == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  zip_source_close(buffer.get());
  return bytes;
}

// Which entries of `archive` came out deflated larger than they are.
std::vector<bool> GrownByDeflate(const std::string& archive, std::size_t count) {
  std::vector<bool> grown(count, false);
  ErrorFini error;
  SourcePtr source(zip_source_buffer_create(archive.data(), archive.size(), 0, &error.error));
  if (source == nullptr) return grown;
  // The same extra reference as in Write: the reader frees its source when it is discarded, and
  // the SourcePtr frees the kept one.
  zip_source_keep(source.get());
  ArchivePtr reader(zip_open_from_source(source.get(), ZIP_RDONLY, &error.error));
  if (reader == nullptr) {
    zip_source_free(source.get());
    return grown;
  }
  for (std::size_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry that cannot be stated stays false and is left deflated.
    if (zip_stat_index(reader.get(), i, 0, &stat) != 0) continue;
    // For example, 100 bytes that deflate to 100 or 104 count as grown; stored entries never do.
    grown[i] = stat.comp_method != ZIP_CM_STORE && stat.comp_size >= stat.size;
  }
  return grown;
}

}  // namespace

std::optional<std::string> WriteZip(const std::vector<ArchiveItem>& items, std::string& cause) {
  // Everything deflated first; then what deflating made no smaller is stored.
  std::vector<bool> stored(items.size(), false);
  // Empty files start out stored, since deflating nothing cannot make it smaller.
  for (std::size_t i = 0; i < items.size(); ++i) stored[i] = items[i].bytes.empty();
  std::optional<std::string> archive = Write(items, stored, cause);
  if (!archive) return std::nullopt;
  const std::vector<bool> grown = GrownByDeflate(*archive, items.size());
  bool again = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // again is set only when an entry newly becomes stored, so the second Write runs at most once,
    // and an archive without grown entries is returned as it is.
    if (grown[i] && !stored[i]) stored[i] = again = true;
  }
  return again ? Write(items, stored, cause) : archive;
}

}  // namespace pack
