#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"
#include "tools/check/PrivateFolder.h"

namespace {

namespace fs = std::filesystem;

// A private folder is made only where no one else could rename it away and
// put a link in its place.
TEST(PrivateFolder, IsMadeOnlyWhereNoOneElseCanSwapIt) {
  const testing_support::TempFolder root;
  const auto folder = [&](const std::string& name, mode_t mode) {
    fs::create_directories(root / name);
    ::chmod((root / name).c_str(), mode);
    return (root / name).string();
  };
  struct Case {
    std::string folder;
    std::string cause;  // "" when private
  };
  std::vector<Case> cases = {
      {root.str(), ""},
      {folder("own", 0700), ""},
      {folder("sticky", 01777), ""},
      {folder("open", 0777), "others may write it and it is not sticky"},
      {folder("group", 0770), "others may write it and it is not sticky"},
      {folder("open/inside", 0700), "open: others may write it"},
      {folder("missing/..", 0700) + "/missing-too", "No such file"},
  };
  if (::geteuid() == 0) {
    const std::string theirs = folder("theirs", 01777);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    cases.push_back({theirs, "belongs to another user"});  // sticky, but its owner may rename
  }
  for (const Case& c : cases) {
    const std::string cause = check::WhyNotPrivate(c.folder);
    if (c.cause.empty()) {
      EXPECT_EQ(cause, "") << c.folder;
    } else {
      EXPECT_NE(cause.find(c.cause), std::string::npos) << c.folder << ": " << cause;
    }
  }
}

}  // namespace
