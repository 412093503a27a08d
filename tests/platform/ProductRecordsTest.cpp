#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/ProductRecords.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::kQueryFailure;
using platform::kQuerySuccess;
using testing_support::TempFolder;
using testing_support::WriteFile;

const std::string kCode = "{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}";

TEST(ProductRecordsTest, FindsFirstSettingAndKeepsValueUntrimmed) {
  const std::string record =
      "# comment=ignored\r\n\nName= spaced value \r\nName=second\nEmpty=\nNoEquals\n";
  EXPECT_EQ(platform::FindRecordProperty(record, "Name"), " spaced value ");
  EXPECT_EQ(platform::FindRecordProperty(record, "Empty"), "");
  EXPECT_EQ(platform::FindRecordProperty(record, "# comment"), std::nullopt);
  EXPECT_EQ(platform::FindRecordProperty(record, "NoEquals"), std::nullopt);
  EXPECT_EQ(platform::FindRecordProperty(record, "name"), std::nullopt);
  EXPECT_EQ(platform::FindRecordProperty("A=b=c", "A"), "b=c");
  // A byte order mark at the start, as Windows editors write it, is skipped;
  // anywhere else it is part of the text.
  EXPECT_EQ(platform::FindRecordProperty("\xEF\xBB\xBF" "A=1\r\nB=2", "A"), "1");
  EXPECT_EQ(platform::FindRecordProperty("A=1\n\xEF\xBB\xBF" "B=2", "B"), std::nullopt);
}

TEST(ProductRecordsTest, QueryFollowsCapacityAndLocationRules) {
  TempFolder records;
  WriteFile(records / (kCode + ".record"),
            "InstalledProductName=Lumora\nInstallLocation=/opt/lumora\nVersionString=8.2.1\n"
            "Blank=\n");
  std::string value;
  EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "InstalledProductName", nullptr, 0),
            kQuerySuccess);
  EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "InstallLocation", &value, 260),
            kQuerySuccess);
  EXPECT_EQ(value, "/opt/lumora/");
  // "/opt/lumora/" is 12 characters: 13 with the terminator.
  EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "InstallLocation", &value, 12),
            kQueryFailure);
  EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "InstallLocation", &value, 13),
            kQuerySuccess);
  EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "Blank", &value, 32), kQuerySuccess);
  EXPECT_EQ(value, "");
  EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "Missing", nullptr, 0),
            kQueryFailure);
  EXPECT_EQ(platform::QueryProductRecord(records.str(), "{other}", "VersionString", &value, 32),
            kQueryFailure);
  EXPECT_EQ(platform::QueryProductRecord(records.str() + "/none", kCode, "VersionString", &value, 32),
            kQueryFailure);
}

}  // namespace

namespace {

// Only a regular file of a few lines is a record: a named pipe, a link to a
// device and a huge sparse file are refused at once, without waiting,
// reading without end or holding the file in memory.
TEST(ProductRecordsTest, OnlyASmallRegularFileIsARecord) {
  TempFolder records;
  const std::string path = (records / (kCode + ".record")).string();
  const auto refusedAtOnce = [&](const char* what) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "InstalledProductName", nullptr, 0), kQueryFailure)
        << what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << what;
    std::filesystem::remove(path);
  };
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  refusedAtOnce("a named pipe");
  std::filesystem::create_symlink("/dev/zero", path);
  refusedAtOnce("a link to a device");
  {
    std::ofstream sparse(path);
    sparse << "InstalledProductName=Lumora\n";
  }
  std::filesystem::resize_file(path, std::uintmax_t{512} << 20);
  refusedAtOnce("a 512 MiB file");
  // A link to a regular record is read as that record.
  WriteFile(records / "real", "InstalledProductName=Lumora\n");
  std::filesystem::create_symlink(records / "real", path);
  EXPECT_EQ(platform::QueryProductRecord(records.str(), kCode, "InstalledProductName", nullptr, 0), kQuerySuccess);
}

}  // namespace
