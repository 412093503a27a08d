// Extraction of benign archives on real folders: the tree, the filter, what
// an existing file or folder does, archives without entries or with bytes in
// front, and archives that cannot be read.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/ExtractZip.h"
#include "platform/LinuxHost.h"
#include "platform/testing/TestHost.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipBuilder.h"
#include "tools/MonitorFileFormat.h"

namespace {

namespace fs = std::filesystem;
using archive_tests::ListArchive;
using archive_tests::ReadTree;
using archive_tests::Tree;
using testing_support::BuildZip;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;
using testing_support::ZipEntry;

class ExtractZipTest : public ::testing::Test {
 protected:
  // Builds the archive and writes it under root, by default to archive.zip, which a later call
  // overwrites; returns the path as ExtractZip takes it.
  std::string WriteArchive(const std::vector<ZipEntry>& entries, const std::string& name = "archive.zip") {
    const fs::path path = root / name;
    WriteFile(path, BuildZip(entries));
    return path.string();
  }
  // Not created by the fixture, so tests can check whether an extraction made it.
  fs::path Destination() const { return root / "D"; }
  int Extract(const std::string& archive, bool filter) {
    return ExtractZip(host, archive, Destination().string(), filter);
  }

  TempFolder root;
  // Declaration order builds root, then the real host rooted there, then the TestHost around it;
  // TestHost counts calls by name and can cap the bytes of each write.
  platform::LinuxHost real{root.str(), 0};
  platform::TestHost host{real};
};

std::string Bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // Deterministic bytes that vary with seed, e.g. i = 5 and seed 1 give (655 + 7 + 1) & 0xFF =
  // 151.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 5) & 0xFF);
  return bytes;
}

TEST_F(ExtractZipTest, RecreatesTheFoldersAndFilesOfTheEntryNames) {
  // No entry names A/B: the extraction makes that folder from x.xml's path, and the expected tree
  // lists it.
  const std::string archive = WriteArchive({{"A/", ""}, {"A/B/x.xml", "<x/>"}, {"y.xml", "why"}});
  EXPECT_EQ(Extract(archive, false), 0);
  const Tree expected = {{"A", std::nullopt},
                         {"A/B", std::nullopt},
                         {"A/B/x.xml", "<x/>"},
                         {"y.xml", "why"}};
  EXPECT_EQ(ReadTree(Destination()), expected);
}

TEST_F(ExtractZipTest, ExtractedTreeEqualsTheArchiveListing) {
  // Mixes folder entries, stored (0) and deflated (8) data, deep paths and empty files of both
  // methods.
  const std::string archive = WriteArchive({
      {"Model One/", ""},
      {"Model One/CALDEF.xml", "<caldef>" + std::string(5000, 'c') + "</caldef>", 8},
      {"Model One/CAP.xml", Bytes(3000, 1), 0},
      {"Model One/deep/er/still/data.bin", Bytes(2048, 2), 8},
      {"Model One/empty.txt", "", 8},
      {"Model One/empty-stored.txt", "", 0},
      {"Model Two/montype.xml", Bytes(1024, 3), 0},
      {"Model Two/sub/", ""},
      {"top.txt", "top", 0},
  });
  ASSERT_EQ(Extract(archive, false), 0);
  const Tree extracted = ReadTree(Destination());
  // ListArchive gives the archive's own view, so the tree must match it name for name.
  EXPECT_EQ(extracted, ListArchive(archive));
  ASSERT_EQ(extracted.count("Model One/empty.txt"), 1u);
  // An empty file reads back as an empty string and a folder as nullopt; the two must not be
  // confused.
  EXPECT_EQ(extracted.at("Model One/empty.txt"), std::optional<std::string>(""));
  EXPECT_EQ(extracted.at("Model Two/sub"), std::nullopt);
}

TEST_F(ExtractZipTest, CopiesThroughChunksOfAtMost1024BytesWithAPauseAfterEachWrite) {
  const std::string archive = WriteArchive({{"a.bin", Bytes(2500, 4)}, {"b.bin", Bytes(1024, 5)}});
  ASSERT_EQ(Extract(archive, false), 0);
  EXPECT_EQ(host.CountCalls("Write"), 4u);  // 1024 + 1024 + 452, then 1024
  // One pause follows each Write call, so the count matches the four writes.
  EXPECT_EQ(host.CountCalls("WritePause"), 4u);
  EXPECT_EQ(ReadFile(Destination() / "a.bin"), Bytes(2500, 4));
}

TEST_F(ExtractZipTest, ShippingHostPausesAfterEachWrite) {
  // The shipping host's pause is set by the build (LMFS_WRITE_PAUSE_MS).
  platform::LinuxHost shipping;
  const std::string archive = WriteArchive({{"a.bin", Bytes(1500, 9)}, {"b.bin", "b"}});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ExtractZip(shipping, archive, Destination().string(), false), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // a.bin takes 1024 + 476 and b.bin one write: three writes, so at least three pauses.
  EXPECT_GE(elapsed, std::chrono::milliseconds(3 * LMFS_WRITE_PAUSE_MS));
  EXPECT_EQ(ReadFile(Destination() / "a.bin"), Bytes(1500, 9));
}

TEST_F(ExtractZipTest, ResumesPartialWritesAtTheFirstByteNotWritten) {
  // Each Write call stores at most 100 bytes, so the copy must continue from the first byte not
  // yet written.
  host.maxBytesPerWrite = 100;
  const std::string content = Bytes(2100, 6);
  const std::string archive = WriteArchive({{"f.bin", content}});
  ASSERT_EQ(Extract(archive, false), 0);
  EXPECT_EQ(ReadFile(Destination() / "f.bin"), content);
  // 1024 takes 11 calls, twice, and the last 52 bytes one more.
  EXPECT_EQ(host.CountCalls("Write"), 23u);
  // Partial writes get a pause each as well.
  EXPECT_EQ(host.CountCalls("WritePause"), 23u);
}

TEST_F(ExtractZipTest, WorksWithTheStagingDestinationsMixedSeparators) {
  // The staging step passes a destination ending with a backslash; the
  // extraction adds "/" behind it.
  testing_support::CurrentDirectoryScope inRoot(root.path());
  const std::string archive = WriteArchive({{"M/", ""}, {"M/CAP.xml", "cap"}});
  fs::create_directory(root / "Profile");
  std::string current;
  ASSERT_TRUE(host.CurrentDirectory(current));
  // The destination is the current folder followed by \Profile\; the files must land in
  // root/Profile.
  EXPECT_EQ(ExtractZip(host, archive, current + "\\Profile\\", false), 0);
  EXPECT_EQ(ReadFile(root / "Profile" / "M" / "CAP.xml"), "cap");
}

struct FilterCase {
  const char* title;
  std::vector<ZipEntry> entries;
  // A folder under root; expected is the tree read back from it.
  const char* destinationName;
  Tree expected;
};

// Inherits the fixture, so each case gets its own temporary root.
class ExtractZipFilterTest : public ExtractZipTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ExtractZipFilterTest, UnpacksOnlyEntriesWhoseOutputPathHoldsAName) {
  const FilterCase& test = GetParam();
  const std::string archive = WriteArchive(test.entries);
  const fs::path destination = root / test.destinationName;
  // The filter is on: only entries whose output path, destination included, holds CAP.xml or
  // CALDEF.xml are unpacked, as the three cases show.
  EXPECT_EQ(ExtractZip(host, archive, destination.string(), true), 0);
  EXPECT_EQ(ReadTree(destination), test.expected);
}

// The last argument names each instance after its title, so titles must stay valid test names of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ExtractZip, ExtractZipFilterTest,
    ::testing::Values(
        FilterCase{"FolderEntrySkippedButMadeByItsFiles",
                   {{"M/", ""}, {"M/CALDEF.xml", "cal"}, {"M/CAP.xml", "cap"}, {"M/other.xml", "o"}},
                   "D",
                   {{"M", std::nullopt}, {"M/CALDEF.xml", "cal"}, {"M/CAP.xml", "cap"}}},
        FilterCase{"TextAnywhereInTheNameAndCaseSensitive",
                   {{"M/CAP.xml.bak", "bak"}, {"M/cap.xml", "lower"}, {"CALDEF.xml/inner.txt", "in"}},
                   "D",
                   {{"M", std::nullopt},
                    {"M/CAP.xml.bak", "bak"},
                    {"CALDEF.xml", std::nullopt},
                    {"CALDEF.xml/inner.txt", "in"}}},
        FilterCase{"DestinationHoldingTheTextLetsEverythingPass",
                   {{"M/", ""}, {"M/other.xml", "o"}, {"M/E/", ""}},
                   "CAP.xml",
                   {{"M", std::nullopt}, {"M/other.xml", "o"}, {"M/E", std::nullopt}}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.title); });

TEST_F(ExtractZipTest, FilterDoesNotCreateOrReadSkippedEntries) {
  // Made in advance so is_empty can be checked; neither name holds a filter text, so nothing may
  // be created.
  fs::create_directory(Destination());
  const std::string archive = WriteArchive({{"M/other.xml", "o"}, {"N/x/y.txt", "y"}});
  EXPECT_EQ(Extract(archive, true), 0);
  EXPECT_TRUE(fs::is_empty(Destination()));
  // Skipped entries cause no folder, existence check or file creation through the host at all.
  EXPECT_EQ(host.CountCalls("MakeFolder") + host.CountCalls("Exists") + host.CountCalls("CreateFile"), 0u);
}

TEST_F(ExtractZipTest, ReplacesAnExistingFile) {
  // 4000 bytes of old content against 3 new: the result must be exactly "new", with no old bytes
  // left behind.
  WriteFile(Destination() / "M" / "CAP.xml", std::string(4000, 'o'));
  const std::string archive = WriteArchive({{"M/CAP.xml", "new"}});
  EXPECT_EQ(Extract(archive, false), 0);
  EXPECT_EQ(ReadFile(Destination() / "M" / "CAP.xml"), "new");
}

TEST_F(ExtractZipTest, FolderAtAFilePathEndsTheExtraction) {
  // A folder stands where the second entry's file belongs.
  fs::create_directories(Destination() / "M" / "CAP.xml");
  const std::string archive =
      WriteArchive({{"M/first.txt", "1"}, {"M/CAP.xml", "cap"}, {"M/after.txt", "2"}});
  EXPECT_EQ(Extract(archive, false), -1);
  // The first entry is kept, the folder is left as it was and the third entry is never reached.
  EXPECT_EQ(ReadFile(Destination() / "M" / "first.txt"), "1");
  EXPECT_TRUE(fs::is_directory(Destination() / "M" / "CAP.xml"));
  EXPECT_FALSE(fs::exists(Destination() / "M" / "after.txt"));
}

TEST_F(ExtractZipTest, FileWhereAFolderBelongsEndsTheExtraction) {
  // A file named M blocks the folder that M/CAP.xml needs; it stays unchanged and after.txt is not
  // made.
  WriteFile(Destination() / "M", "a file, not a folder");
  const std::string archive = WriteArchive({{"M/CAP.xml", "cap"}, {"after.txt", "2"}});
  EXPECT_EQ(Extract(archive, false), -1);
  EXPECT_EQ(ReadFile(Destination() / "M"), "a file, not a folder");
  EXPECT_FALSE(fs::exists(Destination() / "after.txt"));
}

TEST_F(ExtractZipTest, ArchiveWithoutEntriesGivesSuccessAndCreatesNothing) {
  // As the staging step reads it: the monitor file, header in front.
  const std::string empty = BuildZip({});
  // value() takes the wrapped file; the archive then no longer starts at the file's first byte.
  WriteFile(root / "empty.dat", WrapInMonitorFile(empty).value());
  EXPECT_EQ(Extract((root / "empty.dat").string(), false), 0);
  // The filter makes no difference without entries; neither run creates the destination.
  EXPECT_EQ(Extract((root / "empty.dat").string(), true), 0);
  EXPECT_FALSE(fs::exists(Destination()));

  // Bare, its end record at the file's first byte.
  WriteFile(root / "empty.zip", empty);
  EXPECT_EQ(Extract((root / "empty.zip").string(), false), 0);
  EXPECT_FALSE(fs::exists(Destination()));
}

TEST_F(ExtractZipTest, ArchiveWithOtherBytesInFrontGivesTheSameFiles) {
  const std::vector<ZipEntry> entries = {
      {"A/", ""}, {"A/B/x.xml", Bytes(3000, 7), 8}, {"A/s.bin", Bytes(1500, 8), 0}, {"y.xml", "y"}};
  const std::string classic = BuildZip(entries);
  // The expected tree comes from the plain archive and is cross-checked against the listing before
  // the variants are compared with it.
  ASSERT_EQ(ExtractZip(host, WriteArchive(entries), (root / "expected").string(), false), 0);
  const Tree expected = ReadTree(root / "expected");
  ASSERT_EQ(expected, ListArchive(root / "archive.zip"));

  // Zip64 end records are found by their recorded offset, which counts from
  // the archive's start, not the file's.
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"classic", classic},
      {"zip64", testing_support::WithZip64EndRecords(classic, false)},
      {"zip64-saturated", testing_support::WithZip64EndRecords(classic, true)},
  };
  for (const auto& [form, bare] : forms) {
    // Each form three ways: as is, inside a monitor file with a header text, and behind 1000
    // filler bytes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"bare", bare},
        {"monitor", WrapInMonitorFile(bare, "made by the tests").value()},
        {"prefixed", std::string(1000, '\x5A') + bare},
    };
    for (const auto& [shape, bytes] : files) {
      SCOPED_TRACE(form + " " + shape);
      // Files and destinations are named by form and shape, so no run sees another's output.
      const fs::path file = root / (form + "-" + shape + ".zip");
      WriteFile(file, bytes);
      const fs::path destination = root / (form + "-" + shape);
      EXPECT_EQ(ExtractZip(host, file.string(), destination.string(), false), 0);
      EXPECT_EQ(ReadTree(destination), expected);
    }
  }
}

TEST_F(ExtractZipTest, ArchiveThatCannotBeOpenedFailsAndCreatesNothing) {
  // 300 bytes with no end record, and the first 40 bytes of a real archive.
  WriteFile(root / "garbage.zip", std::string(300, 'g'));
  WriteFile(root / "truncated.zip", BuildZip({{"a.txt", "a"}}).substr(0, 40));
  // A folder under an archive's name.
  fs::create_directory(root / "folder.zip");
  for (const char* name : {"missing.zip", "garbage.zip", "truncated.zip", "folder.zip"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Extract((root / name).string(), false), -1);
    // The destination must not exist after any of the four, so a failed open creates nothing.
    EXPECT_FALSE(fs::exists(Destination()));
  }
}

TEST_F(ExtractZipTest, UnsupportedMethodEndsTheExtractionEvenWhenFiltered) {
  // bzip2 (12) and LZMA (14) are methods the reader may know how to unpack,
  // but a monitor file never uses them; 97 and 98 are ones it knows by id.
  for (const int method : {12, 14, 97, 98}) {
    for (const bool filter : {false, true}) {
      SCOPED_TRACE(testing::Message() << "method " << method << (filter ? " filtered" : ""));
      // e.g. out12 and out12f: a folder per run.
      const fs::path destination = root / ("out" + std::to_string(method) + (filter ? "f" : ""));
      const std::string archive = WriteArchive(
          {{"M/CAP.xml", "cap"}, {"M/other.bin", "raw data", method}, {"M/CALDEF.xml", "cal"}});
      EXPECT_EQ(ExtractZip(host, archive, destination.string(), filter), -1);
      EXPECT_EQ(ReadTree(destination), (Tree{{"M", std::nullopt}, {"M/CAP.xml", "cap"}}));
    }
  }
}

TEST_F(ExtractZipTest, EncryptedEntryEndsTheExtractionEvenWhenFiltered) {
  // Without a password the reader would hand out the ciphertext as data.
  for (const int method : {0, 8}) {
    for (const bool filter : {false, true}) {
      SCOPED_TRACE(testing::Message() << "method " << method << (filter ? " filtered" : ""));
      const fs::path destination = root / ("out" + std::to_string(method) + (filter ? "f" : ""));
      ZipEntry encrypted{"M/other.bin", "looks like ciphertext", method};
      // Bit 0 of the flags, the encryption bit.
      encrypted.flags = 0x1;
      const std::string archive = WriteArchive({{"M/CAP.xml", "cap"}, encrypted, {"M/CALDEF.xml", "cal"}});
      EXPECT_EQ(ExtractZip(host, archive, destination.string(), filter), -1);
      EXPECT_EQ(ReadTree(destination), (Tree{{"M", std::nullopt}, {"M/CAP.xml", "cap"}}));
    }
  }
}

TEST_F(ExtractZipTest, DamagedLocalHeaderEndsTheExtraction) {
  std::string bytes = BuildZip({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
  // The search starts at 1 to skip the local header signature at offset 0, so it finds the second
  // entry's.
  const std::size_t second = bytes.find("PK\x03\x04", 1);
  ASSERT_NE(second, std::string::npos);
  // Its name length: the data would be taken from the wrong place.
  bytes[second + 26] = 'X';
  WriteFile(root / "damaged.zip", bytes);
  EXPECT_EQ(Extract((root / "damaged.zip").string(), false), -1);
  // The local header no longer matches the entry's central record: the
  // entry is refused before its file is made.
  EXPECT_EQ(ReadTree(Destination()), (Tree{{"a.txt", "a"}}));
}

TEST_F(ExtractZipTest, ADamagedCentralDirectoryFailsBeforeAnythingIsWritten) {
  // The reader takes in the whole central directory when it opens the
  // archive: a record it cannot read, or a method announcing encryption
  // (99, WinZip AES) without the block that describes it, fails there.
  std::string broken = BuildZip({{"a.txt", "a"}, {"b.txt", "b"}});
  // Finds the second central record's signature and overwrites its fourth byte, so that record no
  // longer reads as one.
  broken[broken.find("PK\x01\x02", broken.find("PK\x01\x02") + 1) + 3] = 'X';
  const std::string aes = BuildZip({{"a.txt", "a"}, {"b.txt", "b", 99}});
  // Both archives fail when they are opened, before the destination exists.
  for (const std::string& bytes : {broken, aes}) {
    WriteFile(root / "damaged.zip", bytes);
    EXPECT_EQ(Extract((root / "damaged.zip").string(), false), -1);
    EXPECT_FALSE(fs::exists(Destination()));
  }
}

}  // namespace
