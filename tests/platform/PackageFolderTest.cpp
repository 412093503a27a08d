// Below the package folder (the current directory) the host reaches nothing
// through a link or a ".." part, and keeps to the folder it started in even
// when that folder is moved and a link put in its place; paths elsewhere
// resolve as the system resolves them. Every case runs with openat2 and with
// the component-by-component walk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/LinuxHost.h"
#include "platform/PathPlace.h"
#include "platform/TextEncoding.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Where a path lies is told by how it was built from the package folder's
// exact text, never by its text after mapping separators.
TEST(PlacePath, APathBuiltFromTheFolderTextIsBelowItWhateverBytesItHolds) {
  using platform::PathKind;
  struct Case {
    std::string path;
    std::string anchor;
    PathKind kind;
    std::string native;
  };
  const std::vector<Case> cases = {
      {"/h/pk\\g\\P\\/M/x", "/h/pk\\g", PathKind::kBelow, "P//M/x"},
      {"/h/pk/g/P", "/h/pk\\g", PathKind::kElsewhere, "/h/pk/g/P"},
      // A last byte that Shift_JIS reads as a lead byte: the separator after
      // it is one all the same.
      {"/h/pk\x95\\P\\", "/h/pk\x95", PathKind::kBelow, "P/"},
      {"/h/pk\x95", "/h/pk\x95", PathKind::kBelow, "."},
      {"/h/pk\x95/", "/h/pk\x95", PathKind::kBelow, "."},
      {"/h/pkg/P", "/h/pk", PathKind::kElsewhere, "/h/pkg/P"},
      {"P\\M", "/h/pk", PathKind::kBelow, "P/M"},
      {".\\LumoraMonitorFileInfo.xml", "/h/pk", PathKind::kBelow, "./LumoraMonitorFileInfo.xml"},
      {"\\etc\\passwd", "/h/pk", PathKind::kElsewhere, "/etc/passwd"},
      {"/h", "/h/pk\\g", PathKind::kAncestor, "/h"},
      {"/", "/h/pk", PathKind::kAncestor, "/"},
      {"/h/", "/h/pk", PathKind::kAncestor, "/h/"},
      {"/h/pk", "/h/pk\\g", PathKind::kElsewhere, "/h/pk"},
      {"/opt/l/P", "/", PathKind::kBelow, "opt/l/P"},
      {"/opt", "", PathKind::kElsewhere, "/opt"},
  };
  ASSERT_TRUE(platform::OpenTextConvertersFor("SHIFT_JIS"));
  for (const Case& c : cases) {
    const platform::PathPlace place = platform::PlacePath(c.path, c.anchor);
    EXPECT_EQ(place.kind, c.kind) << c.path << " against " << c.anchor;
    EXPECT_EQ(place.native, c.native) << c.path << " against " << c.anchor;
  }
  ASSERT_TRUE(platform::OpenTextConvertersFor("UTF-8"));
}
using platform::PathWalk;
using testing_support::ReadFile;
using testing_support::WriteFile;

std::string ReadAll(platform::Host& host, const std::string& path) {
  const std::unique_ptr<platform::InputFile> file = host.OpenForReading(path);
  if (file == nullptr) return "<refused>";
  std::string content(64, '\0');
  const std::ptrdiff_t count = file->Read(content.data(), content.size());
  content.resize(count < 0 ? 0 : static_cast<std::size_t>(count));
  return content;
}

class PackageFolderTest : public ::testing::TestWithParam<PathWalk> {
 protected:
  // The package folder with its own file and a link L to the folder beside
  // it; made before the package folder becomes the current directory.
  static const fs::path& Laid(const testing_support::TempFolder& root) {
    WriteFile(root / "outside" / "secret.txt", "secret");
    WriteFile(root / "package" / "own.txt", "own");
    fs::create_directory_symlink("../outside", root / "package" / "L");
    return root.path();
  }
  std::string Package() const { return (root / "package").string(); }
  std::vector<std::string> OutsideNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root / "outside")) {
      names.push_back(entry.path().lexically_relative(root.path()).string());
    }
    return names;
  }

  testing_support::TempFolder root;
  testing_support::CurrentDirectoryScope scope{Laid(root) / "package"};
  platform::LinuxHost host{root.str(), 0, GetParam()};
};

TEST_P(PackageFolderTest, NothingIsReachedThroughALinkOrUpwards) {
  const std::vector<std::string> outsideBefore = OutsideNames();
  // Relative, absolute below the package folder, and with backslashes.
  for (const std::string& viaLink : {std::string("L/secret.txt"), Package() + "/L/secret.txt",
                                     std::string("L\\secret.txt"), std::string("./L//secret.txt")}) {
    EXPECT_EQ(ReadAll(host, viaLink), "<refused>") << viaLink;
    EXPECT_FALSE(host.Exists(viaLink)) << viaLink;
    EXPECT_EQ(host.CreateFile(viaLink, true), nullptr) << viaLink;
    EXPECT_FALSE(host.RemoveTree(viaLink)) << viaLink;
    EXPECT_EQ(host.Rename(viaLink, "moved.txt"), platform::MoveResult::kFailed) << viaLink;
  }
  for (const std::string& up : {std::string("../outside/secret.txt"), Package() + "/../outside/secret.txt",
                                std::string("..\\outside\\secret.txt"), std::string("own.txt/../../outside/secret.txt")}) {
    EXPECT_EQ(ReadAll(host, up), "<refused>") << up;
    EXPECT_EQ(host.CreateFile(up, true), nullptr) << up;
  }
  EXPECT_FALSE(host.MakeFolder("L/made"));
  EXPECT_FALSE(host.MakeFolders("L/a/b"));
  EXPECT_FALSE(host.IsFolder("L"));
  EXPECT_FALSE(host.CopyTree("L", "copy", "."));
  std::vector<std::string> names;
  EXPECT_FALSE(host.ListFolder(Package() + "/L", names));
  EXPECT_FALSE(fs::exists(root / "package" / "copy"));
  EXPECT_EQ(OutsideNames(), outsideBefore);
  EXPECT_EQ(ReadFile(root / "outside" / "secret.txt"), "secret");
  // The link itself is a name of the package folder.
  EXPECT_TRUE(host.Exists("L"));
  EXPECT_TRUE(host.RemoveTree("L"));
  EXPECT_FALSE(fs::exists(root / "package" / "L"));
}

TEST_P(PackageFolderTest, OnlyPlainFilesAreReadOrWrittenBelowThePackage) {
  fs::create_symlink("../outside/secret.txt", root / "package" / "file-link");
  fs::create_hard_link(root / "outside" / "secret.txt", root / "package" / "hard-link");
  EXPECT_EQ(ReadAll(host, "file-link"), "<refused>");
  EXPECT_EQ(ReadAll(host, "hard-link"), "<refused>");
  EXPECT_EQ(host.CreateFile("file-link", false), nullptr);
  EXPECT_EQ(host.CreateFile("hard-link", false), nullptr);
  EXPECT_EQ(ReadFile(root / "outside" / "secret.txt"), "secret");
  EXPECT_EQ(ReadAll(host, ".\\own.txt"), "own");
  // Elsewhere the system's resolution holds, links included.
  fs::create_directory(root / "store");
  fs::create_symlink("../outside/secret.txt", root / "store" / "link");
  EXPECT_EQ(ReadAll(host, (root / "store" / "link").string()), "secret");
}

TEST_P(PackageFolderTest, TheFolderTheRunStartedInStaysTheOneWrittenWhenItIsMoved) {
  std::string current;
  ASSERT_TRUE(host.CurrentDirectory(current));
  ASSERT_TRUE(host.MakeFolder(current + "\\P"));
  // Someone moves the package folder away and puts a link in its place.
  fs::rename(root / "package", root / "moved");
  fs::create_directory_symlink("outside", root / "package");
  std::string after;
  ASSERT_TRUE(host.CurrentDirectory(after));
  EXPECT_EQ(after, current);
  const std::unique_ptr<platform::OutputFile> file = host.CreateFile(current + "\\P\\new.txt", true);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(host.IsFolder(current + "/P"));
  EXPECT_TRUE(fs::exists(root / "moved" / "P" / "new.txt"));
  EXPECT_FALSE(fs::exists(root / "outside" / "P"));
  // The package folder itself is never removed.
  EXPECT_FALSE(host.RemoveTree(current));
  EXPECT_FALSE(host.RemoveTree("."));
  EXPECT_TRUE(fs::exists(root / "moved" / "own.txt"));
}

// The folders the package folder lies in are there for the run, and are
// never made anew: not even when someone has moved one away meanwhile.
TEST_P(PackageFolderTest, TheFoldersAboveThePackageAreNeverMade) {
  std::string current;
  ASSERT_TRUE(host.CurrentDirectory(current));
  fs::rename(root / "package", root / "moved");
  for (const std::string& above : {current.substr(0, current.rfind('/')), std::string("/")}) {
    EXPECT_TRUE(host.Exists(above)) << above;
    EXPECT_FALSE(host.MakeFolder(above)) << above;
  }
  EXPECT_FALSE(host.MakeFolder(current)) << "the package folder itself";
  EXPECT_FALSE(fs::exists(root / "package"));
  EXPECT_TRUE(host.MakeFolder(current + "\\P"));
  EXPECT_TRUE(fs::is_directory(root / "moved" / "P"));
}

INSTANTIATE_TEST_SUITE_P(Walks, PackageFolderTest, ::testing::Values(PathWalk::kOpenat2, PathWalk::kComponentWise),
                         [](const auto& info) { return info.param == PathWalk::kOpenat2 ? "Openat2" : "ComponentWise"; });

}  // namespace
