// Local headers against their central directory records. The reader finds
// an entry's data through its local header but takes everything else from
// the central record, so an entry whose two headers disagree is refused
// before anything is written for it; consistent headers of every form
// (data descriptors, zip64 fields, zip64 end records, bytes in front) still
// unpack.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "archive/ExtractZip.h"
#include "platform/LinuxHost.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/archive/ExplainingHost.h"
#include "tests/hostile/CraftedArchives.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using archive_tests::ListArchive;
using archive_tests::ReadTree;
using archive_tests::Tree;
using hostile_testing::CentralHeader;
using hostile_testing::LocalHeader;
using hostile_testing::PutLittleEndian;
using testing_support::BuildZip;
using testing_support::WriteFile;
using testing_support::ZipEntry;

// Field offsets in a local header and a central record.
constexpr std::size_t kLocalFlags = 6;
constexpr std::size_t kLocalMethod = 8;
constexpr std::size_t kLocalChecksum = 14;
constexpr std::size_t kLocalPackedSize = 18;
constexpr std::size_t kLocalUnpackedSize = 22;
constexpr std::size_t kLocalNameLength = 26;
constexpr std::size_t kLocalName = 30;
// Offsets 6 to 30 follow the standard ZIP local header; 42 is where a central record keeps the
// four-byte offset of its entry's local header, which the offset cases below rewrite.
constexpr std::size_t kCentralLocalOffset = 42;

class ExtractZipLocalHeaderTest : public ::testing::Test {
 protected:
  // Each call overwrites root/archive.zip with the given bytes, so one test can extract several
  // archives in turn; the result is ExtractZip's, 0 when everything was unpacked and -1 when it
  // stopped.
  int Extract(const std::string& bytes, const fs::path& destination, bool filter = false) {
    WriteFile(root / "archive.zip", bytes);
    return ExtractZip(host, (root / "archive.zip").string(), destination.string(), filter);
  }

  // Members are built in declaration order: real takes its folder from root and host wraps real,
  // so this order must stay.
  testing_support::TempFolder root;
  platform::LinuxHost real{root.str(), 0};
  archive_tests::ExplainingHost host{real};
};

std::string Letters(std::size_t size) {
  std::string text(size, '\0');
  // Deterministic lowercase text whose i / 26 term shifts each run of 26 bytes, e.g. i = 0 gives
  // 'a', i = 1 gives 'h' and i = 26 gives 'b', so the data does not repeat every 26 bytes.
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

// Twelve bytes long; the zip64 offset below and the name-byte cases, which overwrite its fifth
// byte, depend on this name.
const std::string kName = "M/second.bin";

ZipEntry Second(int method = 8, unsigned flags = 0, bool zip64 = false) {
  // 3000 bytes, deflated (method 8) unless another method is given; zip64 asks for a zip64 field
  // in its headers.
  ZipEntry entry{kName, Letters(3000), method, flags};
  entry.zip64 = zip64;
  return entry;
}

struct MismatchCase {
  const char* title;
  ZipEntry second;
  // Changes the second entry, whose local header and central record stand
  // at the offsets given.
  std::function<void(std::string& archive, std::size_t local, std::size_t central)> change;
};

std::vector<MismatchCase> MismatchCases() {
  const auto add = [](std::size_t field, int width, std::uint64_t amount) {
    // Reads the width-byte little-endian field at local + field and writes it back raised by
    // amount, e.g. an unpacked size of 3000 becomes 3001; the central offset goes unused.
    return [=](std::string& a, std::size_t local, std::size_t) {
      std::uint64_t value = 0;
      for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(a[local + field + i]);
      PutLittleEndian(a, local + field, value + amount, width);
    };
  };
  // The zip64 field stands right after the name, behind its id and size.
  const std::size_t zip64Values = kLocalName + kName.size() + 4;
  // zip64Values comes to 30 + 12 + 4 = 46, the local unpacked size, with the packed size eight
  // bytes on. Each case touches only the second entry's local header or the offset in its central
  // record, so the first and third entries stay consistent.
  return {
      {"checksum", Second(), add(kLocalChecksum, 4, 1)},
      {"packed size", Second(), add(kLocalPackedSize, 4, 1)},
      {"unpacked size", Second(), add(kLocalUnpackedSize, 4, 1)},
      {"method", Second(), [](std::string& a, std::size_t local, std::size_t) {
         // Method 0 (stored) in the local header while the central record keeps 8.
         PutLittleEndian(a, local + kLocalMethod, 0, 2);
       }},
      {"name length", Second(), add(kLocalNameLength, 2, 1)},
      {"name bytes", Second(), [](std::string& a, std::size_t local, std::size_t) { a[local + kLocalName + 4] = 'X'; }},
      {"signature", Second(), [](std::string& a, std::size_t local, std::size_t) {
         hostile_testing::BreakSignature(a, local);
       }},
      {"offset into the middle of the data", Second(),
       [](std::string& a, std::size_t local, std::size_t central) {
         // The second entry's local header takes 30 + 12 = 42 bytes, so local + 100 lands inside
         // its packed data, where no local header begins.
         PutLittleEndian(a, central + kCentralLocalOffset, local + 100, 4);
       }},
      {"offset to the first entry's header", Second(), [](std::string& a, std::size_t, std::size_t central) {
         // Offset 0 is the first entry's local header: well-formed, but for another name and other
         // sizes.
         PutLittleEndian(a, central + kCentralLocalOffset, 0, 4);
       }},
      {"offset past the end", Second(), [](std::string& a, std::size_t, std::size_t central) {
         // Points 1000 bytes past the archive's end; the value still fits the four-byte field.
         PutLittleEndian(a, central + kCentralLocalOffset, a.size() + 1000, 4);
       }},
      {"unpacked size in the zip64 field", Second(8, 0, true), add(zip64Values, 8, 1)},
      {"packed size in the zip64 field", Second(8, 0, true), add(zip64Values + 8, 8, 1)},
      {"stored, unpacked size", Second(0), add(kLocalUnpackedSize, 4, 1)},
      // The local header says encrypted, the central record not.
      {"encryption flag", Second(), add(kLocalFlags, 2, 1)},
      // A data descriptor excuses the checksum and sizes, nothing else.
      {"data descriptor, name bytes", Second(8, 0x8),
       [](std::string& a, std::size_t local, std::size_t) { a[local + kLocalName + 4] = 'X'; }},
      {"data descriptor, method", Second(8, 0x8), [](std::string& a, std::size_t local, std::size_t) {
         // Bit 3 is set in both headers here, yet a changed method is still refused.
         PutLittleEndian(a, local + kLocalMethod, 0, 2);
       }},
  };
}

TEST_F(ExtractZipLocalHeaderTest, EntryWhoseLocalHeaderDisagreesIsRefusedAndEndsTheExtraction) {
  for (const MismatchCase& c : MismatchCases()) {
    SCOPED_TRACE(c.title);
    std::string bytes = BuildZip({{"M/first.txt", "first"}, c.second, {"M/third.txt", "third"}});
    // Index 1 is the second entry; both offsets are taken before change runs, so the offset cases
    // start from the true positions.
    c.change(bytes, LocalHeader(bytes, 1), CentralHeader(bytes, 1));
    // A folder per case, named by its title, keeps one case's files out of the next one's tree.
    const fs::path destination = root / "D" / c.title;
    // Cleared so that back() below reports this case's explanation, not an earlier one's.
    host.explained.clear();

    EXPECT_EQ(Extract(bytes, destination), -1);
    // The earlier entry stays; nothing is made for the refused one, and the
    // extraction goes no further.
    EXPECT_EQ(ReadTree(destination), (Tree{{"M", std::nullopt}, {"M/first.txt", "first"}}));
    // ASSERT, so back() is never called on an empty list.
    ASSERT_FALSE(host.explained.empty());
    EXPECT_EQ(host.explained.back(), "entry-local-header-damaged " + kName);
  }
}

TEST_F(ExtractZipLocalHeaderTest, RefusalEndsTheExtractionEvenWhereTheFilterWouldSkipTheEntry) {
  // With the filter on, M/CAP.xml is unpacked and M/second.bin is not among the names it lets
  // through; the damaged header still stops everything, so M/CALDEF.xml is never made.
  std::string bytes = BuildZip({{"M/CAP.xml", "cap"}, Second(), {"M/CALDEF.xml", "caldef"}});
  // Flips the lowest bit of the local checksum's first byte, so it differs from the central
  // record's.
  bytes[LocalHeader(bytes, 1) + kLocalChecksum] ^= 0x01;
  EXPECT_EQ(Extract(bytes, root / "D", /*filter=*/true), -1);
  EXPECT_EQ(ReadTree(root / "D"), (Tree{{"M", std::nullopt}, {"M/CAP.xml", "cap"}}));
}

TEST_F(ExtractZipLocalHeaderTest, DataDescriptorExcusesOnlyTheLocalChecksumAndSizes) {
  // Bit 3 set in the local header: its checksum and sizes are not compared,
  // whatever they hold.
  std::string bytes = BuildZip({{"M/first.txt", "first"}, Second(8, 0x8)});
  const std::size_t local = LocalHeader(bytes, 1);
  // An arbitrary checksum and a packed size of 7, far below the real deflated size; extraction
  // still succeeds, so with bit 3 set the data's length is not taken from the local header.
  PutLittleEndian(bytes, local + kLocalChecksum, 0x12345678, 4);
  PutLittleEndian(bytes, local + kLocalPackedSize, 7, 4);
  EXPECT_EQ(Extract(bytes, root / "D"), 0);
  EXPECT_EQ(testing_support::ReadFile(root / "D" / kName), Letters(3000));
}

TEST_F(ExtractZipLocalHeaderTest, ConsistentHeadersOfEveryFormStillExtract) {
  // A folder, a plain entry and data-descriptor entries, deflated and stored, one of them empty.
  std::vector<ZipEntry> entries = {
      {"M/", "", 0},
      {"M/plain.txt", Letters(2000)},
      {"M/described.txt", Letters(2500), 8, 0x8},
      {"M/described-stored.bin", Letters(700), 0, 0x8},
      {"M/empty-described.txt", "", 8, 0x8},
  };
  // entry is a copy, so setting zip64 changes only what is pushed.
  for (ZipEntry entry : std::vector<ZipEntry>{{"M/zip64.txt", Letters(1500)},
                                              {"M/zip64-stored.bin", Letters(900), 0},
                                              {"M/zip64-described.txt", Letters(1200), 8, 0x8},
                                              {"M/zip64-empty.txt", "", 0}}) {
    entry.zip64 = true;
    entries.push_back(entry);
  }
  const std::string classic = BuildZip(entries);
  WriteFile(root / "listed.zip", classic);
  // The classic build's listing is the expected tree for every form; the ASSERT makes sure it
  // covers all nine entries before any comparison.
  const Tree expected = ListArchive(root / "listed.zip");
  ASSERT_EQ(expected.size(), entries.size());

  const std::vector<std::pair<std::string, std::string>> forms = {
      {"classic", classic},
      {"zip64", testing_support::WithZip64EndRecords(classic, false)},
      {"zip64-saturated", testing_support::WithZip64EndRecords(classic, true)},
  };
  for (const auto& [form, bare] : forms) {
    // 999 filler bytes in front shift every absolute offset by that much; the reader must allow
    // for the shift and still give the same tree as the bare form.
    for (const auto& [shape, bytes] : {std::pair{"bare", bare}, std::pair{"prefixed", std::string(999, 'P') + bare}}) {
      SCOPED_TRACE(form + " " + shape);
      const fs::path destination = root / (form + "-" + shape);
      EXPECT_EQ(Extract(bytes, destination), 0);
      EXPECT_EQ(ReadTree(destination), expected);
    }
  }
}

}  // namespace
