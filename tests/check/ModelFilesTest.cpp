#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/LinuxHost.h"
#include "tests/support/TempFolder.h"
#include "tools/check/ModelFiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WriteFile;

const std::string kAbc =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256 of "abc"
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::vector<std::string> Names(const check::ModelFiles& files) {
  std::vector<std::string> names;
  for (const check::ModelFile& file : files.files) names.push_back(file.name);
  return names;
}

// A model folder in a store, as the listing of the stores reads it: the
// install location is the host's store anchor, so no link is followed.
class ModelFilesTest : public ::testing::Test {
 protected:
  ModelFilesTest() : host_("/nonexistent-records", 0) { host_.AddStoreFolder(root_.str() + "/"); }

  std::string Folder() const { return (root_ / "Profile/HALVOR ONA/M").string(); }
  check::ModelFiles List(std::uint64_t limit = platform::kCopyLimitBytes) {
    return check::ListModelFiles(host_, Folder(), limit);
  }

  testing_support::TempFolder root_;
  platform::LinuxHost host_;
};

// Every regular file below the folder, nested ones by their relative name,
// sorted, each with its size and digest; an empty folder adds nothing; a
// link (to a file or a folder) and a file with a second name are never
// read, but are named as there.
TEST_F(ModelFilesTest, ListsEveryRegularFileAndNamesWhatItDoesNotRead) {
  const fs::path folder = Folder();
  WriteFile(folder / "montype.xml", "abc");
  WriteFile(folder / "sub/deeper/CAP.xml", "");
  WriteFile(folder / "CALDEF.xml", "abcd");
  fs::create_directories(folder / "empty");
  WriteFile(root_ / "outside/secret.icc", "abc");
  fs::create_symlink(root_ / "outside/secret.icc", folder / "link.icc");
  fs::create_directory_symlink(root_ / "outside", folder / "linked-folder");
  fs::create_hard_link(folder / "montype.xml", root_ / "second-name");

  const check::ModelFiles files = List();
  EXPECT_EQ(Names(files), (std::vector<std::string>{"CALDEF.xml", "sub/deeper/CAP.xml"}));
  ASSERT_EQ(files.files.size(), 2u);
  EXPECT_EQ(files.files[0].size, 4u);
  EXPECT_EQ(files.files[0].sha256,
            "88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589");
  EXPECT_EQ(files.files[1].size, 0u);
  EXPECT_EQ(files.files[1].sha256, kEmpty);
  EXPECT_EQ(files.others, (std::vector<std::string>{"link.icc", "linked-folder", "montype.xml"}));
  EXPECT_TRUE(files.complete);

  fs::remove(root_ / "second-name");
  const check::ModelFiles alone = List();
  EXPECT_EQ(Names(alone),
            (std::vector<std::string>{"CALDEF.xml", "montype.xml", "sub/deeper/CAP.xml"}));
  EXPECT_EQ(alone.files[1].sha256, kAbc);
}

// An empty model folder holds nothing; one that is not there (or cannot be
// listed) is named as unreadable.
TEST_F(ModelFilesTest, EmptyAndMissingFolders) {
  fs::create_directories(Folder());
  const check::ModelFiles empty = List();
  EXPECT_TRUE(empty.files.empty());
  EXPECT_TRUE(empty.others.empty());
  fs::remove(Folder());
  EXPECT_EQ(List().others, (std::vector<std::string>{"./"}));
}

// No more than the bound is read: a file beyond it keeps its size and has
// no digest, and the listing says it is incomplete.
TEST_F(ModelFilesTest, ReadsNoMoreThanTheBound) {
  WriteFile(fs::path(Folder()) / "a.icc", "abc");
  WriteFile(fs::path(Folder()) / "b.icc", "0123456789");
  WriteFile(fs::path(Folder()) / "c.icc", "");
  const check::ModelFiles within = List(13);
  EXPECT_TRUE(within.complete);
  EXPECT_EQ(within.files[1].sha256.size(), 64u);

  const check::ModelFiles beyond = List(12);
  EXPECT_FALSE(beyond.complete);
  ASSERT_EQ(Names(beyond), (std::vector<std::string>{"a.icc", "b.icc", "c.icc"}));
  EXPECT_EQ(beyond.files[0].sha256, kAbc);
  EXPECT_EQ(beyond.files[1].size, 10u);
  EXPECT_EQ(beyond.files[1].sha256, "");
}

// The listing passes through an explanation unchanged, whatever the names
// hold; anything else is refused.
TEST(ModelFiles, EncodingKeepsEveryName) {
  check::ModelFiles files;
  files.files = {{"a b\\c", 3, kAbc}, {"line\nbreak", 10, ""}, {"sub/x", 0, kEmpty}};
  files.others = {"link\\n", "odd/"};
  files.complete = false;
  const std::string folder = "/opt/a\\b\nc/Profile/HALVOR ONA/M";
  std::string decodedFolder;
  check::ModelFiles decoded;
  ASSERT_TRUE(
      check::DecodeModelFiles(check::EncodeModelFiles(folder, files), decodedFolder, decoded));
  EXPECT_EQ(decodedFolder, folder);
  ASSERT_EQ(decoded.files.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(decoded.files[i].name, files.files[i].name);
    EXPECT_EQ(decoded.files[i].size, files.files[i].size);
    EXPECT_EQ(decoded.files[i].sha256, files.files[i].sha256);
  }
  EXPECT_EQ(decoded.others, files.others);
  EXPECT_FALSE(decoded.complete);
  for (const std::string bad :
       {"", "/opt", "/opt\nmaybe", "/opt\ncomplete\nf x y z", "/opt\ncomplete\nq 1"}) {
    EXPECT_FALSE(check::DecodeModelFiles(bad, decodedFolder, decoded)) << bad;
  }
}

// One spelling of a folder, however the records write the install location.
TEST(ModelFiles, FolderKeyIsOneSpelling) {
  for (const std::string& path : {std::string("/opt/lumora/Profile\\HALVOR ONA\\M"),
                                  std::string("/opt/lumora//Profile\\HALVOR ONA\\M\\"),
                                  std::string("/opt/./lumora/Profile/HALVOR ONA/M/")}) {
    EXPECT_EQ(check::FolderKey(path), "/opt/lumora/Profile/HALVOR ONA/M") << path;
  }
}

}  // namespace
