#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/LinuxHost.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

class FolderOperationsTest : public ::testing::Test {
 protected:
  TempFolder root;
  platform::LinuxHost host{root.str(), 0};
};

TEST_F(FolderOperationsTest, BackslashPathsReachTheSameFolders) {
  const std::string base = root.str();
  EXPECT_TRUE(host.MakeFolder(base + "\\A"));
  EXPECT_FALSE(host.MakeFolder(base + "/A"));        // exists
  EXPECT_FALSE(host.MakeFolder(base + "\\X\\Y"));    // parent missing
  EXPECT_TRUE(host.MakeFolders(base + "\\X\\Y/Z"));
  EXPECT_TRUE(host.IsFolder(base + "/X//Y\\Z"));
  WriteFile(root / "file", "x");
  EXPECT_TRUE(host.Exists(base + "\\file"));
  EXPECT_FALSE(host.IsFolder(base + "\\file"));
  EXPECT_FALSE(host.MakeFolders(base + "/file"));
  EXPECT_FALSE(host.MakeFolder(""));
}

TEST_F(FolderOperationsTest, RemoveTreeRemovesEverythingButNeverFollowsLinks) {
  WriteFile(root / "outside" / "keep.txt", "keep");
  WriteFile(root / "T" / "a" / "b.txt", "b");
  fs::create_directory_symlink(root / "outside", root / "T" / "a" / "link");
  EXPECT_TRUE(host.RemoveTree(root.str() + "\\T"));
  EXPECT_FALSE(fs::exists(root / "T"));
  EXPECT_EQ(ReadFile(root / "outside" / "keep.txt"), "keep");
  EXPECT_FALSE(host.RemoveTree(root.str() + "/T"));  // already gone
}

TEST_F(FolderOperationsTest, CopyTreeCopiesFilesAndFoldersAndRefusesLinks) {
  WriteFile(root / "S" / "x.xml", "x");
  WriteFile(root / "S" / "sub" / "y.xml", std::string(100000, 'y'));
  fs::create_directory(root / "S" / "empty");
  ASSERT_TRUE(host.CopyTree(root.str() + "\\S", root.str() + "\\D", root.str()));
  EXPECT_EQ(ReadFile(root / "D" / "x.xml"), "x");
  EXPECT_EQ(ReadFile(root / "D" / "sub" / "y.xml"), std::string(100000, 'y'));
  EXPECT_TRUE(fs::is_directory(root / "D" / "empty"));
  EXPECT_FALSE(host.CopyTree(root.str() + "/S", root.str() + "/D", root.str()));  // target exists

  fs::create_symlink("/etc/passwd", root / "S" / "link");
  EXPECT_FALSE(host.CopyTree(root.str() + "/S", root.str() + "/E", root.str()));
  EXPECT_FALSE(host.CopyTree(root.str() + "/missing", root.str() + "/F", root.str()));
  EXPECT_FALSE(fs::exists(root / "F"));
}

TEST_F(FolderOperationsTest, RenameNeverReplacesAndExchangeSwaps) {
  WriteFile(root / "A" / "a", "a");
  WriteFile(root / "B" / "b", "b");
  EXPECT_EQ(host.Rename(root.str() + "/A", root.str() + "/B"), platform::MoveResult::kFailed);
  EXPECT_TRUE(fs::exists(root / "B" / "b"));
  ASSERT_EQ(host.Exchange(root.str() + "\\A", root.str() + "\\B"),
            platform::MoveResult::kMoved);
  EXPECT_TRUE(fs::exists(root / "A" / "b"));
  EXPECT_TRUE(fs::exists(root / "B" / "a"));
  EXPECT_EQ(host.Rename(root.str() + "/A", root.str() + "/C"), platform::MoveResult::kMoved);
  EXPECT_TRUE(fs::exists(root / "C" / "b"));
  EXPECT_EQ(host.Exchange(root.str() + "/A", root.str() + "/B"), platform::MoveResult::kFailed);
  EXPECT_TRUE(host.SyncFolder(root.str()));
}

TEST_F(FolderOperationsTest, FilesAreReplacedAndNeverWrittenThroughLinks) {
  WriteFile(root / "f", "old content");
  auto file = host.CreateFile(root.str() + "\\f", false);
  ASSERT_NE(file, nullptr);
  std::size_t written = 0;
  ASSERT_TRUE(file->Write("new", 3, written));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadFile(root / "f"), "new");

  fs::create_symlink(root / "f", root / "link");
  EXPECT_EQ(host.CreateFile(root.str() + "/link", true), nullptr);
  EXPECT_EQ(ReadFile(root / "f"), "new");
  fs::create_directory(root / "dir");
  EXPECT_EQ(host.CreateFile(root.str() + "/dir", false), nullptr);

  auto input = host.OpenForReading(root.str() + "\\f");
  ASSERT_NE(input, nullptr);
  char buffer[8];
  EXPECT_EQ(input->Read(buffer, sizeof buffer), 3);
  EXPECT_EQ(input->Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(host.OpenForReading(root.str() + "/missing"), nullptr);
  EXPECT_EQ(host.OpenForReading(root.str() + "/dir"), nullptr);
}

// Restores the process's umask when it goes.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

struct Owner {
  uid_t user;
  gid_t group;
  mode_t bits;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// A store the product reads as an ordinary user: what a run writes takes
// the owner, group and bits of the folder it replaces or joins, whatever
// the installer's umask. Ownership only where the process may set it.
TEST_F(FolderOperationsTest, WhatIsWrittenIntoAStoreTakesItsFoldersAttributesNotTheUmask) {
  const bool asRoot = ::geteuid() == 0;
  const uid_t user = asRoot ? 4321 : ::geteuid();
  const gid_t group = asRoot ? 4322 : ::getegid();
  WriteFile(root / "S" / "x.xml", "x");
  WriteFile(root / "S" / "sub" / "y.xml", "y");
  fs::create_directories(root / "store" / "M");
  ASSERT_EQ(::chown((root / "store").c_str(), user, group), 0);
  ASSERT_EQ(::chmod((root / "store").c_str(), 02775), 0);
  ASSERT_EQ(::chown((root / "store" / "M").c_str(), user, group), 0);
  ASSERT_EQ(::chmod((root / "store" / "M").c_str(), 0750), 0);
  UmaskScope umask(077);

  // A new model joins the store.
  ASSERT_TRUE(host.CopyTree(root.str() + "/S", root.str() + "/store/N", root.str() + "/store"));
  EXPECT_EQ(OwnerOf(root / "store" / "N"), (Owner{user, group, 02775}));
  EXPECT_EQ(OwnerOf(root / "store" / "N" / "sub"), (Owner{user, group, 02775}));
  EXPECT_EQ(OwnerOf(root / "store" / "N" / "x.xml"), (Owner{user, group, 0664}));
  EXPECT_EQ(OwnerOf(root / "store" / "N" / "sub" / "y.xml"), (Owner{user, group, 0664}));
  // A copy that replaces M takes M's.
  ASSERT_TRUE(host.CopyTree(root.str() + "/S", root.str() + "/store/.M.new", root.str() + "/store/M"));
  EXPECT_EQ(OwnerOf(root / "store" / ".M.new"), (Owner{user, group, 0750}));
  EXPECT_EQ(OwnerOf(root / "store" / ".M.new" / "x.xml"), (Owner{user, group, 0640}));
  // Folders made on the way take their parent's.
  ASSERT_TRUE(host.MakeFolders(root.str() + "/store/a/b"));
  EXPECT_EQ(OwnerOf(root / "store" / "a" / "b"), (Owner{user, group, 02775}));
}

bool HasLockFile(const fs::path& folder) { return fs::exists(fs::symlink_status(folder / platform::kLockFileName)); }

// Another holder of the lock makes LockFolder wait, up to its bound; the
// lock it takes keeps others out until it goes, and its file goes with it.
TEST_F(FolderOperationsTest, LockFolderWaitsForAnotherHolderUpToItsBound) {
  fs::create_directory(root / "F");
  platform::LinuxHost other(root.str() + "/records", 0);
  host.SetLockWait(std::chrono::milliseconds(150));
  {
    const auto held = other.LockFolder(root.str() + "\\F");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(HasLockFile(root / "F"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host.LockFolder(root.str() + "\\F"), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  }
  EXPECT_FALSE(HasLockFile(root / "F"));
  {
    const auto lock = host.LockFolder(root.str() + "\\F");
    ASSERT_NE(lock, nullptr);
    other.SetLockWait(std::chrono::milliseconds(0));
    EXPECT_EQ(other.LockFolder(root.str() + "\\F"), nullptr);
  }
  EXPECT_FALSE(HasLockFile(root / "F"));
  // A folder that cannot be opened is no reason to fail: nothing is held.
  EXPECT_NE(host.LockFolder(root.str() + "/missing"), nullptr);
}

// A run that waited on a file the holder removed before letting go locks
// the file now under the name; a killed run's file is taken and removed;
// a dry run neither makes nor removes one.
TEST_F(FolderOperationsTest, ALockIsOnTheFileUnderTheNameAndLeavesNone) {
  fs::create_directory(root / "F");
  const fs::path file = root / "F" / platform::kLockFileName;
  host.SetLockWait(std::chrono::seconds(5));
  {
    // The holder's file leaves its name while another run waits on it.
    const int holder = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::unlink(file.c_str());
      ::close(holder);
    });
    const auto lock = host.LockFolder(root.str() + "/F");
    release.join();
    ASSERT_NE(lock, nullptr);
    // Held on the new file under the name: another opener waits for it.
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
  }
  EXPECT_FALSE(HasLockFile(root / "F"));
  // A killed run's file.
  testing_support::WriteFile(file, "");
  { EXPECT_NE(host.LockFolder(root.str() + "/F"), nullptr); }
  EXPECT_FALSE(HasLockFile(root / "F"));
  // A dry run's host.
  host.SetMakesLockFiles(false);
  { EXPECT_NE(host.LockFolder(root.str() + "/F"), nullptr); }
  EXPECT_FALSE(HasLockFile(root / "F"));
  testing_support::WriteFile(file, "");
  { EXPECT_NE(host.LockFolder(root.str() + "/F"), nullptr); }
  EXPECT_TRUE(HasLockFile(root / "F"));
  // A file someone put in the lock file's place while it was held stays.
  host.SetMakesLockFiles(true);
  {
    const auto lock = host.LockFolder(root.str() + "/F");
    ASSERT_EQ(::unlink(file.c_str()), 0);
    testing_support::WriteFile(file, "theirs");
  }
  EXPECT_EQ(testing_support::ReadFile(file), "theirs");
}

// The lock is on a file that only those who may write the folder can open,
// so a user who may merely read it cannot make a run wait: holding the
// folder itself holds nothing.
TEST_F(FolderOperationsTest, OnlyThoseWhoMayWriteAFolderCanHoldItsLock) {
  struct Case {
    mode_t folder;
    mode_t lockFile;
  };
  for (const Case& c : {Case{0755, 0600}, Case{0775, 0660}, Case{0555, 0}, Case{01777, 0666}}) {
    if (c.folder == 0555 && ::geteuid() != 0) continue;  // only root makes a file there
    // Named by its mode in octal (std::string's operator+ here trips a false
    // -Wrestrict warning of g++ 12).
    char name[16];
    std::snprintf(name, sizeof name, "F%o", static_cast<unsigned>(c.folder));
    const fs::path folder = root / name;
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const int reader = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(reader, LOCK_EX), 0);
    host.SetLockWait(std::chrono::seconds(5));
    const auto start = std::chrono::steady_clock::now();
    {
      const auto lock = host.LockFolder(folder.string());
      EXPECT_NE(lock, nullptr);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "waited for a reader";
      struct stat info;
      ASSERT_EQ(::stat((folder / platform::kLockFileName).c_str(), &info), 0) << std::oct << c.folder;
      EXPECT_EQ(info.st_mode & 07777, c.lockFile) << std::oct << c.folder;
      if (::geteuid() == 0) {
        EXPECT_EQ(info.st_uid, 65534u);
      }
    }
    ::close(reader);
    EXPECT_FALSE(HasLockFile(folder)) << std::oct << c.folder;
  }
}

// The kernel's form of an ACL: version 2, then (tag, permissions, id)
// entries, little-endian.
std::string Acl(const std::vector<std::tuple<unsigned, unsigned, unsigned>>& entries) {
  std::string acl("\x02\0\0\0", 4);
  for (const auto& [tag, permissions, id] : entries) {
    for (const unsigned value : {tag, permissions}) acl += {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    for (int shift = 0; shift < 32; shift += 8) acl += static_cast<char>((id >> shift) & 0xFF);
  }
  return acl;
}

// A folder whose ACL lets a named user write it and its group only read:
// its group bits show the ACL's mask, not what its group may do. The lock
// file lets exactly the writers open it, by an ACL of its own.
TEST_F(FolderOperationsTest, ALockFileFollowsTheFoldersAclNotItsGroupBits) {
  constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
  constexpr unsigned kAny = 0xFFFFFFFF;
  const fs::path folder = root / "F";
  fs::create_directory(folder);
  const std::string acl = Acl({{kUserObj, 7, kAny}, {kUser, 7, 65534}, {kGroupObj, 5, kAny}, {kMask, 7, kAny},
                               {kOther, 5, kAny}});
  if (::setxattr(folder.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
  }
  const auto lock = host.LockFolder(folder.string());
  ASSERT_NE(lock, nullptr);
  std::string given(256, '\0');
  const ssize_t size = ::getxattr((folder / platform::kLockFileName).c_str(), "system.posix_acl_access", given.data(),
                                  given.size());
  ASSERT_GT(size, 0);
  given.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(given, Acl({{kUserObj, 6, kAny}, {kUser, 6, 65534}, {kGroupObj, 0, kAny}, {kMask, 6, kAny},
                        {kOther, 0, kAny}}));
}

// Something else put under the lock file's name (a link, a named pipe, a
// second name of another file, a folder, a file a reader may open) is
// removed, never followed or changed, and a lock file of the run's own made
// in its place: the runs still take turns, and no reader holds the lock.
TEST_F(FolderOperationsTest, SomethingElseUnderTheLockFilesNameIsReplaced) {
  const fs::path folder = root / "F";
  fs::create_directory(folder);
  WriteFile(root / "other", "other");
  const fs::path file = folder / platform::kLockFileName;
  const std::vector<std::function<void()>> plants = {
      [&] { fs::create_symlink(root / "other", file); },
      [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0); },
      [&] { fs::create_hard_link(root / "other", file); },
      [&] { WriteFile(file / "inside", "x"); },
      // A file that anyone may open: a reader could hold it.
      [&] {
        WriteFile(file, "");
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
      },
  };
  platform::LinuxHost other(root.str() + "/records", 0);
  other.SetLockWait(std::chrono::milliseconds(0));
  for (const auto& plant : plants) {
    plant();
    {
      const auto lock = host.LockFolder(folder.string());
      ASSERT_NE(lock, nullptr);
      EXPECT_EQ(other.LockFolder(folder.string()), nullptr) << "a second run did not wait";
    }
    EXPECT_FALSE(HasLockFile(folder));
    EXPECT_EQ(ReadFile(root / "other"), "other");
  }
}

// A run that waits says what for, and who holds it, on a terminal; a quiet
// one says nothing.
TEST_F(FolderOperationsTest, AWaitIsAnnouncedOnATerminalUnlessQuiet) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  fs::create_directory(root / "F");
  platform::LinuxHost other(root.str() + "/records", 0);
  const auto held = other.LockFolder(root.str() + "/F");
  ASSERT_NE(held, nullptr);
  host.SetLockWait(std::chrono::milliseconds(100));
  const auto shown = [&](bool quiet) {
    host.SetQuiet(quiet);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(terminal, STDERR_FILENO);
    EXPECT_EQ(host.LockFolder(root.str() + "/F"), nullptr);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::string text(4096, '\0');
    const ssize_t count = ::read(master, text.data(), text.size());
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return text;
  };
  const std::string announced = shown(false);
  EXPECT_NE(announced.find("waiting for the lock on " + root.str() + "/F, held by process " +
                           std::to_string(::getpid()) + " ("),
            std::string::npos)
      << announced;
  EXPECT_EQ(shown(true), "");
  ::close(terminal);
  ::close(master);
}

TEST_F(FolderOperationsTest, CurrentDirectoryIsAbsoluteWithoutTrailingSeparator) {
  testing_support::CurrentDirectoryScope scope(root.path());
  std::string cwd;
  ASSERT_TRUE(host.CurrentDirectory(cwd));
  EXPECT_EQ(fs::path(cwd), fs::canonical(root.path()));
  EXPECT_NE(cwd.back(), '/');
}

}  // namespace
