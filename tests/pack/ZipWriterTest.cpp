// The archives the packing writes: what the tool reads (stored or deflated,
// names marked as UTF-8), with nothing that changes from one packing to the
// next.

#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <memory>

#include "tools/pack/ZipWriter.h"

namespace pack {
namespace {

// Checks the archives WriteZip produces, by reading them back with libzip and by reading raw
// header fields. ArchiveClose lets a unique_ptr own a zip_t and calls zip_discard, which closes a
// read-only archive without writing anything back. ArchiveReader opens the bytes in memory with
// consistency checks. The tests check each entry's compression method, time, Unix mode and lack of
// extra fields, the UTF-8 name flag, and that the same items always give the same bytes.
struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Reads an archive in memory with libzip.
class ArchiveReader {
 public:
  explicit ArchiveReader(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // A zero last flag means libzip does not free the buffer, so `bytes` must outlive the reader.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    archive_.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    // On failure the source still belongs to the caller, so it is freed here; on success the
    // archive owns it.
    if (archive_ == nullptr) zip_source_free(source);
    zip_error_fini(&error);
  }
  zip_t* get() const { return archive_.get(); }

 private:
  std::unique_ptr<zip_t, ArchiveClose> archive_;
};

std::uint16_t Little16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Fixed seed, so every call returns the same bytes, which TheSameItemsGiveTheSameBytes relies on.
std::string Incompressible(std::size_t count) {
  std::string bytes(count, '\0');
  std::uint32_t state = 1;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

const std::vector<ArchiveItem> kItems = {
    {"A/CALDEF.xml", std::string(400, 'c'), false},
    {"A/empty/", "", true},
    {"A/noise.bin", Incompressible(500), false},
    {"Mod\xC3\xA8le/montype.xml", std::string(200, 'm'), false},
};

TEST(ZipWriter, WritesEachEntryInTheFormTheToolReads) {
  std::string cause;
  const std::optional<std::string> archive = WriteZip(kItems, cause);
  ASSERT_TRUE(archive.has_value()) << cause;
  const ArchiveReader reader(*archive);
  ASSERT_NE(reader.get(), nullptr);
  ASSERT_EQ(zip_get_num_entries(reader.get(), 0), 4);

  // Repetitive content is deflated, while the folder and the incompressible noise are stored.
  const zip_uint16_t methods[] = {ZIP_CM_DEFLATE, ZIP_CM_STORE, ZIP_CM_STORE, ZIP_CM_DEFLATE};
  const zip_uint32_t modes[] = {0100644, 0040755, 0100644, 0100644};
  for (zip_uint64_t i = 0; i < 4; ++i) {
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(reader.get(), i, 0, &stat), 0);
    EXPECT_STREQ(stat.name, kItems[i].name.c_str());
    EXPECT_EQ(stat.comp_method, methods[i]) << stat.name;
    EXPECT_EQ(stat.encryption_method, ZIP_EM_NONE);
    // tm_year counts from 1900 and tm_mon from 0, so {80, 0, 1, 0, 0, 0} is 1980-01-01 00:00:00
    // read back in local time.
    const std::tm time = *std::localtime(&stat.mtime);
    EXPECT_EQ(std::vector<int>({time.tm_year, time.tm_mon, time.tm_mday, time.tm_hour, time.tm_min,
                                time.tm_sec}),
              std::vector<int>({80, 0, 1, 0, 0, 0}))
        << stat.name;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(reader.get(), i, 0, &system, &attributes), 0);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    // The Unix mode is in the upper 16 bits: 0100644 is a regular file and 0040755 a directory.
    EXPECT_EQ(attributes >> 16, modes[i]) << stat.name;
    EXPECT_EQ(zip_file_extra_fields_count(reader.get(), i, ZIP_FL_CENTRAL | ZIP_FL_LOCAL), 0)
        << stat.name;
  }
}

TEST(ZipWriter, MarksNamesBeyondAsciiAsUtf8) {
  std::string cause;
  const std::optional<std::string> ascii = WriteZip({{"A/x.xml", "x", false}}, cause);
  const std::optional<std::string> utf8 = WriteZip({{"Mod\xC3\xA8le/x.xml", "x", false}}, cause);
  ASSERT_TRUE(ascii && utf8) << cause;
  // General-purpose flag bit 11 of the first local header.
  EXPECT_EQ(Little16(*ascii, 6) & 0x0800, 0);
  EXPECT_EQ(Little16(*utf8, 6) & 0x0800, 0x0800);
}

TEST(ZipWriter, TheSameItemsGiveTheSameBytes) {
  std::string cause;
  EXPECT_EQ(WriteZip(kItems, cause), WriteZip(kItems, cause));
}

}  // namespace
}  // namespace pack
