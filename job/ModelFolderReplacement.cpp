#include "job/ModelFolderReplacement.h"

#include <memory>
#include <string_view>
#include <vector>

#include "job/FolderName.h"

namespace job {
namespace {

constexpr std::string_view kNewCopySuffix = ".lmfs-new";
constexpr std::string_view kOldFolderSuffix = ".lmfs-old";
constexpr std::string_view kReadyCopySuffix = ".lmfs-ready";
constexpr std::string_view kMovingCopySuffix = ".lmfs-moving";

// Removes `path` when something stands there. False when it stays.
bool ClearAway(platform::Host& host, const std::string& path) {
  return !host.Exists(path) || host.RemoveTree(path);
}

// Makes the empty file `path`, flushed with the folder it stands in.
bool MakeMark(platform::Host& host, const std::string& path, const std::string& folder) {
  const std::unique_ptr<platform::OutputFile> mark = host.CreateFile(path, /*buffered=*/false);
  return mark != nullptr && mark->Close() && host.SyncFolder(folder);
}

// Carries a replacement by content on from where it stands. The new copy is
// complete once the mark "ready" stands beside it; the model's folder may
// then still hold some of the old contents. The mark is renamed "moving" once
// the old contents are all gone and the new ones move in, and it goes before
// the emptied new copy does: while a mark stands, so does the copy. False
// when a step fails: what stands stays for the next run to carry on.
bool FinishByContent(platform::Host& host, const std::string& makerFolder, const std::string& model) {
  const std::string modelFolder = makerFolder + model;
  const std::string newCopy = makerFolder + NewCopyName(model);
  const std::string ready = makerFolder + ReadyCopyName(model);
  const std::string moving = makerFolder + MovingCopyName(model);
  // Others may write the store: a mark that no run can have made vouches
  // for nothing, and the model's folder is left as it is.
  for (const std::string& mark : {ready, moving}) {
    if (host.Exists(mark) && !host.IsRunMark(mark)) {
      host.Explain({"leftover-mark-foreign", mark, model});
      return false;
    }
  }
  if (host.Exists(ready)) {
    // A mark without its copy: nothing of the old folder was touched yet.
    if (!host.IsFolder(newCopy)) return host.RemoveTree(ready) && host.SyncFolder(makerFolder);
    if (!host.MakeFolders(modelFolder) || !host.EmptyFolder(modelFolder) ||
        host.Rename(ready, moving) != platform::MoveResult::kMoved || !host.SyncFolder(makerFolder)) {
      return false;
    }
  }
  if (host.Exists(moving) && (!host.IsFolder(newCopy) || !host.MoveContents(newCopy, modelFolder) ||
                              !host.RemoveTree(moving) || !host.SyncFolder(makerFolder) ||
                              !host.RemoveTree(newCopy))) {
    return false;
  }
  // Done only when neither mark is left.
  return host.SyncFolder(makerFolder) && !host.Exists(ready) && !host.Exists(moving);
}

// Replaces the model's folder, which this file system cannot move, by
// content: once the new copy is complete and flushed, the mark "ready" says
// so, and only then is the old folder emptied and the new contents moved in.
// `began` says that the mark may stand: the new copy must then stay.
bool ReplaceByContent(platform::Host& host, const std::string& makerFolder, const std::string& model,
                      bool& began) {
  began = true;
  // Replaced when the new copy, moved in, is gone.
  return MakeMark(host, makerFolder + ReadyCopyName(model), makerFolder) &&
         FinishByContent(host, makerFolder, model) && !host.Exists(makerFolder + NewCopyName(model));
}

// Settles the leftovers of one model: an interrupted replacement by content
// is carried on from its complete new copy, the old folder goes back where
// the model's own folder is missing, and whatever transient folder remains
// is removed. False when a leftover stays.
bool SettleLeftovers(platform::Host& host, const std::string& makerFolder, const std::string& model) {
  const std::string modelFolder = makerFolder + model;
  const std::string oldFolder = makerFolder + OldFolderName(model);
  if ((host.Exists(makerFolder + ReadyCopyName(model)) || host.Exists(makerFolder + MovingCopyName(model))) &&
      !FinishByContent(host, makerFolder, model)) {
    return false;
  }
  // A run cut short between the two renames of a swap left the model's last
  // complete folder under the old name: it goes back before anything else.
  if (!host.Exists(modelFolder) && host.IsFolder(oldFolder) &&
      host.Rename(oldFolder, modelFolder) != platform::MoveResult::kMoved) {
    return false;
  }
  return ClearAway(host, makerFolder + NewCopyName(model)) && ClearAway(host, oldFolder);
}

// The model whose transient folder `name` is, or "" when it is none.
std::string TransientOwner(const std::string& name) {
  for (const std::string_view suffix : {kNewCopySuffix, kOldFolderSuffix, kReadyCopySuffix, kMovingCopySuffix}) {
    if (name.size() > suffix.size() + 1 && name.front() == '.' && name.ends_with(suffix)) {
      return name.substr(1, name.size() - suffix.size() - 1);
    }
  }
  return "";
}

// The first transient folder or mark of the model that stands, for a
// person to find; the maker folder where none does.
std::string LeftoverOf(platform::Host& host, const std::string& makerFolder, const std::string& model) {
  for (const std::string& name : {ReadyCopyName(model), MovingCopyName(model), NewCopyName(model), OldFolderName(model)}) {
    if (host.Exists(makerFolder + name)) return makerFolder + name;
  }
  return makerFolder;
}

// Puts the new copy at the model's path, where the old folder stands. On
// success `displaced` names where the old folder went, if anywhere;
// `byContent` says that a replacement by content began.
bool SwapIn(platform::Host& host, const std::string& makerFolder, const std::string& model,
            const std::string& newCopy, std::string& displaced, bool& byContent) {
  const std::string modelFolder = makerFolder + model;
  const std::string oldFolder = makerFolder + OldFolderName(model);
  switch (host.Exchange(newCopy, modelFolder)) {
    case platform::MoveResult::kMoved:
      displaced = newCopy;
      return true;
    case platform::MoveResult::kImmovable:
      host.Explain({"model-replaced-by-content", modelFolder, model});
      return ReplaceByContent(host, makerFolder, model, byContent);
    case platform::MoveResult::kFailed:
      return false;
    case platform::MoveResult::kUnsupported:
      break;
  }
  // Without an atomic exchange: the old folder aside, then the new one in.
  host.Explain({"model-replaced-by-renames", modelFolder, model});
  switch (host.Rename(modelFolder, oldFolder)) {
    case platform::MoveResult::kMoved:
      break;
    case platform::MoveResult::kImmovable:
      host.Explain({"model-replaced-by-content", modelFolder, model});
      return ReplaceByContent(host, makerFolder, model, byContent);
    case platform::MoveResult::kUnsupported:
    case platform::MoveResult::kFailed:
      return false;
  }
  if (host.Rename(newCopy, modelFolder) != platform::MoveResult::kMoved) {
    host.Rename(oldFolder, modelFolder);
    return false;
  }
  displaced = oldFolder;
  return true;
}

// Puts the new copy at the model's path, where nothing stands yet: by a
// rename, or by content where the file system cannot move the folder.
bool PlaceNew(platform::Host& host, const std::string& makerFolder, const std::string& model,
              const std::string& newCopy, bool& byContent) {
  switch (host.Rename(newCopy, makerFolder + model)) {
    case platform::MoveResult::kMoved:
      return true;
    case platform::MoveResult::kImmovable:
      host.Explain({"model-placed-by-content", makerFolder + model, model});
      return ReplaceByContent(host, makerFolder, model, byContent);
    case platform::MoveResult::kUnsupported:
    case platform::MoveResult::kFailed:
      break;
  }
  return false;
}

}  // namespace

std::string NewCopyName(const std::string& model) { return "." + model + std::string(kNewCopySuffix); }

std::string OldFolderName(const std::string& model) { return "." + model + std::string(kOldFolderSuffix); }

std::string ReadyCopyName(const std::string& model) { return "." + model + std::string(kReadyCopySuffix); }

std::string MovingCopyName(const std::string& model) { return "." + model + std::string(kMovingCopySuffix); }

bool IsTransientName(const std::string& name) { return !TransientOwner(name).empty(); }

void ClearLeftovers(platform::Host& host, const std::string& makerFolder) {
  std::vector<std::string> names;
  if (!host.ListFolder(makerFolder, names)) return;
  for (const std::string& name : names) {
    const std::string model = TransientOwner(name);
    if (model.empty() || !IsSingleFolderName(model)) continue;
    // Said once settled: a leftover that stays (a mark no run made, say) is
    // not cleared.
    if (SettleLeftovers(host, makerFolder, model)) {
      host.Explain({"leftover-found", makerFolder + name, model});
    } else {
      host.Explain({"leftover-stays", makerFolder + name, model});
    }
  }
}

bool ReplaceModelFolder(platform::Host& host, const std::string& makerFolder,
                        const std::string& model, const std::string& source) {
  const std::string modelFolder = makerFolder + model;
  const std::string newCopy = makerFolder + NewCopyName(model);

  if (!host.MakeFolders(makerFolder)) {
    host.Explain({"store-folder-not-made", makerFolder, ""});
    return false;
  }
  if (!SettleLeftovers(host, makerFolder, model)) {
    host.Explain({"leftover-stays", LeftoverOf(host, makerFolder, model), model});
    return false;
  }
  const bool replacing = host.Exists(modelFolder);
  if (replacing && !host.IsFolder(modelFolder)) {
    host.Explain({"model-folder-not-a-folder", modelFolder, ""});
    return false;
  }

  // The copy is flushed to disk before it reports success. It takes the
  // owner and bits of the folder it replaces, or of the folder it joins.
  if (!host.CopyTree(source, newCopy, replacing ? modelFolder : makerFolder)) {
    host.Explain({"model-not-copied", makerFolder, model});
    ClearAway(host, newCopy);
    return false;
  }

  std::string displaced;
  bool byContent = false;
  const bool inPlace = replacing ? SwapIn(host, makerFolder, model, newCopy, displaced, byContent)
                                 : PlaceNew(host, makerFolder, model, newCopy, byContent);
  if (!inPlace) {
    host.Explain({"model-not-swapped", modelFolder, ""});
    // A replacement by content that began is carried on from its new copy.
    if (!byContent) ClearAway(host, newCopy);
    return false;
  }
  // Until the maker folder's entries are on disk, a crash may undo the swap;
  // the old folder is kept until then.
  if (!host.SyncFolder(makerFolder)) {
    host.Explain({"store-not-synced", makerFolder, ""});
    return false;
  }
  if (!displaced.empty() && !host.RemoveTree(displaced)) host.Explain({"old-folder-stays", displaced, ""});
  host.Explain({replacing ? "model-replaced" : "model-installed-new", modelFolder, model});
  return true;
}

}  // namespace job
