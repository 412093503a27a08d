#pragma once

// A host for a run that must leave the machine as it found it: the tool's own
// code runs over it to tell what a real run would do. Everything is read from
// the real machine through the Linux host. What the run would write below the
// package folder (its staging folders, the archive copies, the unpacked
// files) is written into a private shadow folder instead and read back from
// there. What it would write elsewhere (the profile stores) is judged against
// the real folders (do they exist, may this user change them, will the file
// system refuse it) and answered, never done; what it would copy there is
// copied into the shadow folder and read back from there, so that each later
// step, and the other product's run over the same store, sees what the run
// before it would have written (see StoreOverlay). Locks are waited for as
// the run would wait (another run in progress is never judged), messages are
// recorded, and the write pause is skipped.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/LinuxHost.h"
#include "platform/StoreOverlay.h"

namespace platform {

struct RecordedMessage {
  std::string caption;
  std::string text;
  MessageIcon icon;
  MessageNote note = MessageNote::kNone;
};

class DryRunHost : public Host {
 public:
  using ExplanationSink = std::function<void(const Explanation&)>;

  // `shadowFolder` must exist, be empty, lie outside the package folder (the
  // current directory) and be private to this user (LinuxHost's
  // AddPrivateFolder). Explanations, the logic's and the host's own, go to
  // `sink`.
  DryRunHost(LinuxHost& real, std::string shadowFolder, ExplanationSink sink);

  const std::vector<RecordedMessage>& messages() const { return messages_; }
  const std::string& standardOutput() const { return standardOutput_; }
  // Whether the run met another run at work in the package folder (one that
  // began after the check took, or found no, lock): its verdict is then
  // about that run's folders, and the check is to be made again.
  bool metRunInProgress() const { return metRun_; }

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
  bool IsRunMark(const std::string& path) override;
  bool CurrentDirectory(std::string& path) override;
  std::unique_ptr<FolderLock> LockFolder(const std::string& path) override;
  void WritePause() override;
  void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                   MessageNote note) override;
  void Explain(const Explanation& explanation) override;

 private:
  enum class Side {
    kPackage,      // below the package folder, as it is on the machine
    kShadow,       // below the package folder, made by this run: in the shadow
    kUnreachable,  // below the package folder through "..": the host refuses it
    kElsewhere,    // outside the package folder
  };
  struct Place {
    Side side = Side::kUnreachable;
    std::string given;     // as the logic gave it
    std::string relative;  // below the package folder: "a/b", "" for the folder itself
    std::string system;    // where it is: the real path, the shadow path, or the path elsewhere
  };
  Place Locate(const std::string& path) const;
  Place Parent(const Place& place) const;
  // What stands at a place elsewhere: as the overlay has it, else as it is.
  StoreOverlay::Entry StoreEntry(const Place& place);
  bool ExistsAt(const Place& place);
  bool IsFolderAt(const Place& place);
  // Whether the run would have made what stands at `place` (elsewhere).
  bool MadeByRun(const Place& place);
  // The real path whose file system decides on a change at `place`, or ""
  // where the run made what stands there (then nothing refuses it).
  std::string RealPathOf(const Place& place);
  // Whether the run may add an entry to the folder `folder`; when not,
  // explains why, the refusal of the system about `object`.
  bool MayAddIn(const Place& folder, const std::string& object);
  // Whether the run may remove or rename what stands at `place` (and, with
  // `tree`, everything below it); when not, explains why about `object`.
  bool MayTakeOut(const Place& place, const std::string& object, bool tree);
  // Whether the folder `place` belongs in exists and this user may add to
  // it; when not, explains why about `path`.
  bool MayAddInParent(const Place& place, const std::string& path);
  // The same, and nothing stands at `place` yet.
  bool MayMakeNew(const Place& place, const std::string& path);
  // Takes `relative` (made by this run below the package folder) into the
  // shadow.
  bool MakeShadowParents(const std::string& relative);
  // Records `relative` as made by this run: it is served from the shadow.
  void MarkMadeByRun(const std::string& relative);
  // A new folder of the shadow for a copy into a store.
  std::string NewStoreCopy();

  LinuxHost& real_;
  std::string shadow_;        // the shadow of the package folder
  std::string storeCopies_;   // the copies into stores
  std::size_t copiesMade_ = 0;
  std::string package_;  // the package folder's path; empty when unknown
  ExplanationSink sink_;
  std::set<std::string> shadowRoots_;  // below the package folder, made by this run
  std::set<std::string> removed_;      // below the package folder, removed by this run
  StoreOverlay overlay_;               // what the run would have done elsewhere
  std::vector<RecordedMessage> messages_;
  std::string standardOutput_;
  bool metRun_ = false;
};

}  // namespace platform
