#pragma once

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "platform/Host.h"
#include "platform/PackageFolder.h"

namespace platform {

// The host services of a Linux machine. Paths below the package folder (the
// current directory) are resolved beneath it and through no link; see
// PackageFolder.
class LinuxHost : public Host {
 public:
  LinuxHost();
  // A records folder and a write pause of the caller's choosing (tests), and
  // how paths below the package folder are walked.
  LinuxHost(std::string recordsFolder, unsigned writePauseMilliseconds,
            PathWalk walk = PathWalk::kOpenat2);

  // How long LockFolder waits for a lock that another process holds.
  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
  // Whether LockFolder makes a missing lock file, and removes the file when
  // it lets go (a dry run neither makes nor removes one).
  void SetMakesLockFiles(bool makes) { makesLockFiles_ = makes; }
  // Whether a call on `path` could act where the path leads: false below a
  // store whose install location does not exist, or past a link that is
  // not followed. For a dry run, which judges instead of acting.
  bool CanReach(const std::string& path) { return Resolve(path).reachable; }
  // Whether another process holds the lock on the folder `path` now: for a
  // reader that looks without waiting.
  bool IsLockHeld(const std::string& path);
  // Paths built from the text of `path`, a folder of this user's own that no
  // one else may write, are resolved beneath it as the package folder's are
  // (see PackageFolder::AddPrivateFolder).
  bool AddPrivateFolder(const std::string& path, std::string& cause) {
    return packageFolder_.AddPrivateFolder(path, cause);
  }
  // Paths built from `location` are a store's (see PackageFolder). The
  // install locations the records answer are taken so on their own.
  void AddStoreFolder(const std::string& location) { packageFolder_.AddStoreFolder(location); }
  // Where the logic's explanations, and this host's own refusals, go in a
  // real run: the run's own account. Unset (a dry run's host), they go
  // nowhere.
  void SetExplanationSink(std::function<void(const Explanation&)> sink) { sink_ = std::move(sink); }

  bool InitializeFramework() override;
  void WriteToStandardOutput(std::string_view text) override;
  std::string LanguageSetting() override;

  QueryResult QueryProductInfo(const std::string& productCode, const std::string& property,
                               std::string* value, std::size_t capacity) override;

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateFile(const std::string& path, bool buffered) override;

  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  bool MakeFolders(const std::string& path) override;
  bool RemoveTree(const std::string& path) override;
  bool CopyTree(const std::string& source, const std::string& destination,
                const std::string& attributesFrom) override;
  MoveResult Rename(const std::string& from, const std::string& to) override;
  MoveResult Exchange(const std::string& first, const std::string& second) override;
  bool ListFolder(const std::string& path, std::vector<std::string>& names) override;
  bool SyncFolder(const std::string& path) override;
  bool EmptyFolder(const std::string& path) override;
  bool MoveContents(const std::string& from, const std::string& into) override;
  bool IsRunMark(const std::string& path) override;
  bool CurrentDirectory(std::string& path) override;
  std::unique_ptr<FolderLock> LockFolder(const std::string& path) override;

  void SetQuiet(bool quiet) override { quiet_ = quiet; }
  // Whether renaming the folder `resolved` names keeps what it holds: some
  // FUSE file systems empty a folder they rename. Tried once per file system.
  bool FolderRenameKeepsContents(const ResolvedPath& resolved);
  void WritePause() override;
  void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                   MessageNote note) override;
  void Explain(const Explanation& explanation) override {
    if (sink_) sink_(explanation);
  }
  void WriteSystemLog(bool failure, std::string_view record) override;

 private:
  // The operations themselves; the public ones above explain their refusals.
  std::unique_ptr<InputFile> TryOpenForReading(const std::string& path);
  std::unique_ptr<OutputFile> TryCreateFile(const std::string& path, bool buffered);
  bool TryMakeFolder(const std::string& path);
  bool TryMakeFolders(const std::string& path);
  bool TryRemoveTree(const std::string& path);
  bool TryCopyTree(const std::string& source, const std::string& destination, const std::string& attributesFrom);
  MoveResult TryRename(const std::string& from, const std::string& to);
  MoveResult TryExchange(const std::string& first, const std::string& second);
  bool TryListFolder(const std::string& path, std::vector<std::string>& names);
  bool TrySyncFolder(const std::string& path);
  bool TryEmptyFolder(const std::string& path);
  bool TryMoveContents(const std::string& from, const std::string& into);
  std::unique_ptr<FolderLock> TryLockFolder(const std::string& path);
  // Explains, where a sink takes it, that the call on `path` failed, with
  // the error the failing system call left (read before anything else can
  // change it), or the host's own refusal where no system call failed.
  // Returns `done`.
  bool Refused(bool done, const std::string& path);
  // Runs `call` (an operation on `path`) with errno cleared first, and
  // explains its failure as Refused does. A rename or an exchange the file
  // system cannot make is no failure: the logic takes another way then.
  template <typename Call>
  auto Watched(const std::string& path, Call call) {
    errno = 0;
    auto result = call();
    Refused(Succeeded(result), path);
    return result;
  }
  static bool Succeeded(bool done) { return done; }
  static bool Succeeded(MoveResult result) { return result != MoveResult::kFailed; }
  template <typename T>
  static bool Succeeded(const std::unique_ptr<T>& made) {
    return made != nullptr;
  }

  // Where a call on `path` (as the logic forms it) acts.
  ResolvedPath Resolve(const std::string& path);

  std::string recordsFolder_;
  unsigned writePauseMilliseconds_;
  std::chrono::milliseconds lockWait_;
  bool makesLockFiles_ = true;
  std::map<dev_t, bool> folderRenameKeepsContents_;
  bool quiet_ = false;
  PackageFolder packageFolder_;
  std::function<void(const Explanation&)> sink_;
};

}  // namespace platform
