// Entry names that would lead outside the destination, or that do not fit the
// name buffer, are refused before anything is created for them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/ExtractZip.h"
#include "platform/LinuxHost.h"
#include "platform/TextEncoding.h"
#include "platform/testing/TestHost.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using archive_tests::ReadTree;
using archive_tests::Tree;
using testing_support::BuildZip;
using testing_support::TempFolder;
using testing_support::WriteFile;
using testing_support::ZipEntry;

class ExtractZipEntryNamesTest : public ::testing::Test {
 protected:
  ExtractZipEntryNamesTest() { fs::create_directories(Destination()); }

  int Extract(const std::vector<ZipEntry>& entries, bool filter = false) {
    WriteFile(root / "archive.zip", BuildZip(entries));
    return ExtractZip(host, (root / "archive.zip").string(), Destination().string(), filter);
  }
  // The destination lies two levels down, so that a name climbing out of it
  // still lands inside the temporary folder, where the test can see it.
  fs::path Destination() const { return root / "up" / "D"; }

  TempFolder root;
  platform::LinuxHost real{root.str(), 0};
  platform::TestHost host{real};
};

// A name of `size` bytes, in folders of 99-byte names, ending in "x.xml".
std::string NameOfLength(std::size_t size) {
  std::string name;
  while (size - name.size() > 105) name += std::string(99, 'n') + "/";
  name += std::string(size - name.size() - 5, 'n');
  return name + "x.xml";
}

// True when no folder was made but the one for the leading "/" of the
// absolute destination, which always fails.
bool NoFolderMade(const platform::TestHost& host) {
  for (const auto& call : host.calls()) {
    if (call.operation == "MakeFolder" && !call.path.empty()) return false;
  }
  return true;
}

TEST_F(ExtractZipEntryNamesTest, NamesLeadingOutsideAreRefusedAndEndTheExtraction) {
  const std::vector<std::string> unsafe = {
      "../escaped.txt",     "../../escaped.txt", "sub/../../escaped.txt", "sub\\..\\..\\escaped.txt",
      "..\\escaped.txt",    "../",               "..",                    "sub/../../CAP.xml",
      "/absolute.txt",      "\\absolute.txt",    "C:escaped.txt",         "c:/escaped.txt",
      "C:\\escaped.txt",    "//server/x.txt",    "d:escaped.txt"};
  for (const std::string& name : unsafe) {
    SCOPED_TRACE(name);
    fs::remove_all(root / "up");
    fs::create_directories(Destination());
    host.ClearCalls();
    EXPECT_EQ(Extract({{"first.txt", "1"}, {name, "evil"}, {"after.txt", "2"}}), -1);
    EXPECT_EQ(ReadTree(root / "up"), (Tree{{"D", std::nullopt}, {"D/first.txt", "1"}}));
    // Nothing was even tried for it: the only file made is the first one.
    EXPECT_EQ(host.CountCalls("CreateFile"), 1u);
    EXPECT_TRUE(NoFolderMade(host));
  }
}

TEST_F(ExtractZipEntryNamesTest, NamesThatOnlyLookAlikeAreExtracted) {
  EXPECT_EQ(Extract({{"..hidden/x.txt", "a"}, {"a..b.txt", "b"}, {".../c.txt", "c"}, {"ab:e.txt", "d"},
                     {"./f.txt", "f"}}),
            0);
  EXPECT_EQ(ReadTree(Destination()), (Tree{{"..hidden", std::nullopt},
                                           {"..hidden/x.txt", "a"},
                                           {"a..b.txt", "b"},
                                           {"...", std::nullopt},
                                           {".../c.txt", "c"},
                                           {"ab:e.txt", "d"},
                                           {"f.txt", "f"}}));
}

TEST_F(ExtractZipEntryNamesTest, UnsafeNameTheFilterSkipsIsHarmless) {
  EXPECT_EQ(Extract({{"../other.xml", "evil"}, {"/abs/other.xml", "evil"}, {"M/CAP.xml", "cap"}},
                    /*filter=*/true),
            0);
  EXPECT_EQ(ReadTree(root / "up"),
            (Tree{{"D", std::nullopt}, {"D/M", std::nullopt}, {"D/M/CAP.xml", "cap"}}));
}

TEST_F(ExtractZipEntryNamesTest, NamesOf260BytesOrMoreAreRefused) {
  const std::string longest = NameOfLength(259);
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_EQ(Extract({{longest, "fits"}}), 0);
  EXPECT_EQ(testing_support::ReadFile(Destination() / longest), "fits");

  for (const std::size_t size : {260u, 261u, 400u}) {
    SCOPED_TRACE(size);
    const std::string name = NameOfLength(size);
    ASSERT_EQ(name.size(), size);
    fs::remove_all(Destination());
    fs::create_directories(Destination());
    host.ClearCalls();
    EXPECT_EQ(Extract({{"first.txt", "1"}, {name, "too long"}, {"after.txt", "2"}}), -1);
    EXPECT_EQ(ReadTree(Destination()), (Tree{{"first.txt", "1"}}));
    EXPECT_EQ(host.CountCalls("CreateFile"), 1u);
    EXPECT_TRUE(NoFolderMade(host));
  }
}

TEST_F(ExtractZipEntryNamesTest, LongNameIsRefusedUnderTheFilterToo) {
  // Cut short, the name cannot tell whether the filter would let it pass.
  std::string name = NameOfLength(300);
  name.replace(name.size() - 5, 5, "CAP.xml");
  EXPECT_EQ(Extract({{"M/CAP.xml", "cap"}, {name, "long"}, {"M/CALDEF.xml", "cal"}}, /*filter=*/true), -1);
  EXPECT_EQ(ReadTree(Destination()), (Tree{{"M", std::nullopt}, {"M/CAP.xml", "cap"}}));
}

// A name in Unicode, as archives mark it, is unpacked under the locale's
// character set; a name without such a mark is used byte for byte, and in a
// two-byte set a 0x5C that ends a character is no separator.
struct LocaleNameCase {
  const char* label;
  const char* characterSet;
  ZipEntry entry;
  int result;
  std::string unpackedAs;  // the file's path below the destination
};

ZipEntry WithUnicodePath(const std::string& stored, const std::string& unicode, const std::string& crcOf) {
  ZipEntry entry{stored, "data"};
  entry.centralExtra = testing_support::UnicodePathField(crcOf, unicode);
  return entry;
}

ZipEntry FlaggedUtf8(const std::string& name) {
  ZipEntry entry{name, "data"};
  entry.flags = 0x800;
  return entry;
}

const std::string kModelUtf8 = "\xe3\x83\xa2\xe3\x83\x87\xe3\x83\xab";  // "MODERU" in katakana
const std::string kModelEucJp = "\xa5\xe2\xa5\xc7\xa5\xeb";
const std::string kSoShiftJis = "\x83\x5c";  // katakana SO: its second byte is "\\"

TEST_F(ExtractZipEntryNamesTest, UnicodeNamesAreUnpackedInTheLocalesCharacterSet) {
  const std::vector<LocaleNameCase> cases = {
      {"flagged, UTF-8 locale", "UTF-8", FlaggedUtf8(kModelUtf8 + "/CAP.xml"), 0, kModelUtf8 + "/CAP.xml"},
      {"flagged, EUC-JP locale", "EUC-JP", FlaggedUtf8(kModelUtf8 + "/CAP.xml"), 0, kModelEucJp + "/CAP.xml"},
      {"unflagged, used as stored", "EUC-JP", {kModelEucJp + "/CAP.xml", "data"}, 0, kModelEucJp + "/CAP.xml"},
      {"Unicode path field", "EUC-JP", WithUnicodePath("M_/CAP.xml", kModelUtf8 + "/CAP.xml", "M_/CAP.xml"), 0,
       kModelEucJp + "/CAP.xml"},
      {"Unicode path field made for another name", "EUC-JP",
       WithUnicodePath("M_/CAP.xml", kModelUtf8 + "/CAP.xml", "other"), 0, "M_/CAP.xml"},
      {"Unicode path field leading outside", "UTF-8", WithUnicodePath("M_/CAP.xml", "../CAP.xml", "M_/CAP.xml"),
       -1, ""},
      {"Unicode path field of 300 bytes", "UTF-8",
       WithUnicodePath("M_/CAP.xml", NameOfLength(300), "M_/CAP.xml"), -1, ""},
      {"Shift_JIS second byte 0x5C", "SHIFT_JIS", {kSoShiftJis + "/CAP.xml", "data"}, 0, kSoShiftJis + "/CAP.xml"},
      {"Big5 second byte 0x5C", "BIG5", {"\xa5\x5c/CAP.xml", "data"}, 0, "\xa5\x5c/CAP.xml"},
      {"Shift_JIS character before ..", "SHIFT_JIS", {kSoShiftJis + "../CAP.xml", "data"}, 0,
       kSoShiftJis + "../CAP.xml"},
      {"the same bytes under UTF-8", "UTF-8", {kSoShiftJis + "../CAP.xml", "data"}, -1, ""},
  };
  for (const LocaleNameCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(platform::OpenTextConvertersFor(c.characterSet));
    fs::remove_all(root / "up");
    fs::create_directories(Destination());
    const int result = Extract({c.entry});
    platform::OpenTextConvertersFor("UTF-8");
    EXPECT_EQ(result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(testing_support::ReadFile(Destination() / c.unpackedAs), "data");
    } else {
      EXPECT_EQ(ReadTree(root / "up"), (Tree{{"D", std::nullopt}}));
    }
  }
}

}  // namespace
