// What the file system refuses a run, told before the run meets it: the
// attributes that refuse even root, and a file system mounted read-only.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/WriteRefusals.h"
#include "tests/support/FileAttributes.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::Refusal;
using testing_support::FileAttribute;
using testing_support::TempFolder;

// "code object-name detail", or "" where nothing refuses.
std::string Said(const std::optional<Refusal>& refusal) {
  if (!refusal) return "";
  return std::string(refusal->code) + " " + fs::path(refusal->object).filename().string() + " " + refusal->detail;
}

// A store with the model folder M holding a.txt and the folder S with b.txt.
TEST(WriteRefusals, AttributesRefuseWhatTheyGuard) {
  struct Case {
    const char* name;
    const char* marked;  // below the store
    FileAttribute attribute;
    const char* addInStore;       // what refuses a new entry in the store
    const char* takeOutOfModel;   // taking an entry out of M
    const char* changeModel;      // renaming M itself
    const char* removeModelTree;  // removing M with all it holds
  };
  const Case cases[] = {
      {"the model folder immutable", "M", FileAttribute::kImmutable, "", "attribute-refuses M immutable",
       "attribute-refuses M immutable", "attribute-refuses M immutable"},
      {"a file deep inside immutable", "M/S/b.txt", FileAttribute::kImmutable, "", "", "",
       "attribute-refuses b.txt immutable"},
      {"a file append-only", "M/a.txt", FileAttribute::kAppendOnly, "", "", "", "attribute-refuses a.txt append-only"},
      // An append-only folder takes new entries but gives none up.
      {"the model folder append-only", "M", FileAttribute::kAppendOnly, "", "attribute-refuses M append-only",
       "attribute-refuses M append-only", "attribute-refuses M append-only"},
      {"the store immutable", "", FileAttribute::kImmutable, "attribute-refuses store immutable",
       "", "", "attribute-refuses store immutable"},
  };
  for (const Case& c : cases) {
    TempFolder root;
    const fs::path store = root / "store";
    testing_support::WriteFile(store / "M" / "a.txt", "a");
    testing_support::WriteFile(store / "M" / "S" / "b.txt", "b");
    if (!testing_support::SetFileAttribute(store / c.marked, c.attribute, true)) {
      GTEST_SKIP() << "the temporary folder's file system or this user cannot set attributes";
    }
    const std::string model = (store / "M").string();
    EXPECT_EQ(Said(platform::RefusalToAddIn(store.string())), c.addInStore) << c.name;
    EXPECT_EQ(Said(platform::RefusalToTakeOutOf(model)), c.takeOutOfModel) << c.name;
    // Renaming M asks of the store that it give up an entry, and of M itself.
    std::optional<Refusal> rename = platform::RefusalToTakeOutOf(store.string());
    if (!rename) rename = platform::RefusalToChange(model);
    EXPECT_EQ(Said(rename), std::string(c.changeModel).empty() ? c.addInStore : c.changeModel) << c.name;
    std::optional<Refusal> remove = platform::RefusalToTakeOutOf(store.string());
    if (!remove) remove = platform::RefusalToRemoveTree(model);
    EXPECT_EQ(Said(remove), c.removeModelTree) << c.name;
    testing_support::ClearFileAttributes(store);
  }
}

// Runs `body` in a child process with a mount namespace of its own, where
// mounts made vanish with it; its exit status: 0 passed, 1 failed, 77 could
// not set up.
int InOwnMounts(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    _exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

TEST(WriteRefusals, AReadOnlyMountRefusesEveryChangeAndAMountPointStays) {
  TempFolder root;
  const fs::path store = root / "store";
  testing_support::WriteFile(store / "M" / "a.txt", "a");
  const int status = InOwnMounts([&store]() {
    const char* path = store.c_str();
    if (::mount(path, path, nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return 77;
    }
    const std::string model = (store / "M").string();
    const bool refused = Said(platform::RefusalToAddIn(store.string())) == "read-only-mount store " &&
                         Said(platform::RefusalToTakeOutOf(model)) == "read-only-mount M ";
    // A folder mounted on itself: same device, yet neither moved nor removed.
    if (::mount(model.c_str(), model.c_str(), nullptr, MS_BIND, nullptr) != 0) return 77;
    return refused && Said(platform::RefusalToChange(model)) == "mount-point M " ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  EXPECT_EQ(status, 0);
}

}  // namespace
