// Entries whose data run on past the unpacked size both their headers
// declare: not one byte beyond that size is written, and the entry fails as
// damaged, which ends the extraction. (The bound on what an archive may
// unpack counts declared sizes; it holds only if no entry exceeds its own.)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/ExtractZip.h"
#include "platform/LinuxHost.h"
#include "tests/archive/ExplainingHost.h"
#include "tests/hostile/CraftedArchives.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BuildZip;
using testing_support::ReadFile;

struct LyingCase {
  const char* title;
  std::string content;
  int method;
  std::uint32_t declared;
};

std::string Letters(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

TEST(ExtractZipDeclaredSize, DataPastTheDeclaredSizeAreNeverWritten) {
  const std::vector<LyingCase> cases = {
      {"8 MiB of deflated zeros declared as 10 bytes", std::string(std::size_t{8} << 20, '\0'), 8, 10},
      {"deflated, declared empty", Letters(5000), 8, 0},
      {"deflated, declared as one copy buffer", Letters(5000), 8, 1024},
      {"stored, declared as 10 bytes", Letters(3000), 0, 10},
  };
  for (const LyingCase& c : cases) {
    SCOPED_TRACE(c.title);
    testing_support::TempFolder root;
    platform::LinuxHost real(root.str(), 0);
    archive_tests::ExplainingHost host(real);
    std::string bytes = BuildZip({{"M/first.txt", "first"}, {"M/lie.bin", c.content, c.method}, {"M/after.txt", "after"}});
    hostile_testing::SetDeclaredSize(bytes, 1, c.declared);
    testing_support::WriteFile(root / "archive.zip", bytes);
    const fs::path destination = root / "D";

    EXPECT_EQ(ExtractZip(host, (root / "archive.zip").string(), destination.string(), false), -1);
    EXPECT_EQ(ReadFile(destination / "M/first.txt"), "first");
    if (fs::exists(destination / "M/lie.bin")) {
      const std::string written = ReadFile(destination / "M/lie.bin");
      EXPECT_LE(written.size(), c.declared);
      EXPECT_EQ(written, c.content.substr(0, written.size()));
    }
    EXPECT_FALSE(fs::exists(destination / "M/after.txt"));
    // Every write call takes at most 1024 bytes: one for the first entry,
    // and what the declared size needs.
    EXPECT_LE(host.CountCalls("Write"), 1 + (c.declared + 1023) / 1024);
    EXPECT_EQ(std::count(host.explained.begin(), host.explained.end(), "entry-damaged M/lie.bin"), 1);
  }
}

}  // namespace
