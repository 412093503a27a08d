// The same source gives the same package, byte for byte, whatever the
// files' times and permissions, the umask, the time zone and the locale of
// the packing: a package can be rebuilt and compared, and signed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/pack/AuthorSource.h"
#include "tests/support/TempFolder.h"

namespace pack_testing {
namespace {

namespace fs = std::filesystem;

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

TEST(PackDeterminism, TheSameSourceGivesTheSameBytes) {
  const testing_support::TempFolder root;
  fs::create_directories(root / "tmp");
  WriteTree(root / "first", GoodSource());
  ASSERT_EQ(Pack({"first", "one"}, root.path(), root / "tmp").status, 0);
  ASSERT_EQ(Pack({"first", "two"}, root.path(), root / "tmp").status, 0);
  EXPECT_EQ(ReadTree(root / "two"), ReadTree(root / "one"));

  // The same source written elsewhere, at another time, with other
  // permissions, packed under another umask, time zone and locale.
  WriteTree(root / "second", GoodSource());
  for (const auto& entry : fs::recursive_directory_iterator(root / "second")) {
    fs::last_write_time(entry.path(),
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    fs::permissions(entry.path(),
                    entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read);
  }
  {
    const UmaskScope umask(077);
    const app_testing::ToolRun run = Pack({"second", "three"}, root.path(), root / "tmp",
                                          {"TZ=Pacific/Kiritimati", "LC_ALL=C.UTF-8"});
    ASSERT_EQ(run.status, 0) << run.standardError;
  }
  EXPECT_EQ(ReadTree(root / "three"), ReadTree(root / "one"));
}

// The archives hold their entries in the byte order of their names, not in
// the order the description gives the models.
TEST(PackDeterminism, TheArchivesDoNotFollowTheDescriptionsOrder) {
  const testing_support::TempFolder root;
  fs::create_directories(root / "tmp");
  Tree source = GoodSource();
  WriteTree(root / "first", source);
  std::string& description = source["package.xml"];
  const std::string a = description.substr(
      description.find("  <model name=\"A\">"),
      description.find("  <model name=\"Z\">") - description.find("  <model name=\"A\">"));
  description.erase(description.find(a), a.size());
  description.insert(description.find("  <model name=\"B\"/>"), a);
  WriteTree(root / "second", source);
  ASSERT_EQ(Pack({"first", "one"}, root.path(), root / "tmp").status, 0);
  ASSERT_EQ(Pack({"second", "two"}, root.path(), root / "tmp").status, 0);
  EXPECT_EQ(testing_support::ReadFile(root / "two/P.lmf"),
            testing_support::ReadFile(root / "one/P.lmf"));
  EXPECT_NE(testing_support::ReadFile(root / "two/LumoraMonitorFileInfo.xml"),
            testing_support::ReadFile(root / "one/LumoraMonitorFileInfo.xml"));
}

}  // namespace
}  // namespace pack_testing
