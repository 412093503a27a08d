#include "job/ModelFolderReplacement.h"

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

// Moves every entry of `from` into `into`, then removes `from`, now empty.
bool MoveEntries(platform::Host& host, const std::string& from, const std::string& into) {
  std::vector<std::string> names;
  if (!host.ListFolder(from, names)) return false;
  for (const std::string& name : names) {
    if (host.Rename(from + "\\" + name, into + "\\" + name) != platform::MoveResult::kMoved) return false;
  }
  return host.SyncFolder(into) && host.RemoveTree(from);
}

// Removes every entry of the folder `folder`, leaving it empty.
bool EmptyFolder(platform::Host& host, const std::string& folder) {
  std::vector<std::string> names;
  if (!host.ListFolder(folder, names)) return false;
  for (const std::string& name : names) {
    if (!host.RemoveTree(folder + "\\" + name)) return false;
  }
  return true;
}

// Carries a replacement by content on from where it stands: `ready` is a
// complete new copy while the model's folder may still hold some of the old
// contents; `moving` one whose contents go into the model's folder, which
// holds nothing of the old ones any more. Either is renamed to the model's
// name where that is missing. False when a step fails: what stands stays
// for the next run to carry on.
bool FinishByContent(platform::Host& host, const std::string& makerFolder, const std::string& model) {
  const std::string modelFolder = makerFolder + model;
  const std::string ready = makerFolder + ReadyCopyName(model);
  const std::string moving = makerFolder + MovingCopyName(model);
  if (!host.Exists(modelFolder)) {
    for (const std::string& copy : {moving, ready}) {
      if (host.Exists(copy)) {
        return host.Rename(copy, modelFolder) == platform::MoveResult::kMoved && host.SyncFolder(makerFolder);
      }
    }
  }
  if (host.Exists(ready) &&
      (!EmptyFolder(host, modelFolder) || !host.SyncFolder(modelFolder) ||
       host.Rename(ready, moving) != platform::MoveResult::kMoved || !host.SyncFolder(makerFolder))) {
    return false;
  }
  if (host.Exists(moving) && !MoveEntries(host, moving, modelFolder)) return false;
  // Done only when neither copy is left.
  return host.SyncFolder(makerFolder) && !host.Exists(ready) && !host.Exists(moving);
}

// Replaces the model's folder, which this file system cannot move, by
// content: the complete, flushed new copy is marked ready under a second
// transient name (a folder the run made itself can be renamed), only then is
// the old folder emptied, and the new contents are moved into it.
bool ReplaceByContent(platform::Host& host, const std::string& makerFolder, const std::string& model,
                      const std::string& newCopy) {
  if (host.Rename(newCopy, makerFolder + ReadyCopyName(model)) != platform::MoveResult::kMoved ||
      !host.SyncFolder(makerFolder)) {
    return false;
  }
  return FinishByContent(host, makerFolder, model);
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

// Puts the new copy at the model's path, where the old folder stands. On
// success `displaced` names where the old folder went, if anywhere.
bool SwapIn(platform::Host& host, const std::string& makerFolder, const std::string& model,
            const std::string& newCopy, std::string& displaced) {
  const std::string modelFolder = makerFolder + model;
  const std::string oldFolder = makerFolder + OldFolderName(model);
  switch (host.Exchange(newCopy, modelFolder)) {
    case platform::MoveResult::kMoved:
      displaced = newCopy;
      return true;
    case platform::MoveResult::kImmovable:
      host.Explain({"model-replaced-by-content", modelFolder, model});
      return ReplaceByContent(host, makerFolder, model, newCopy);
    case platform::MoveResult::kFailed:
      return false;
    case platform::MoveResult::kUnsupported:
      break;
  }
  // Without an atomic exchange: the old folder aside, then the new one in.
  switch (host.Rename(modelFolder, oldFolder)) {
    case platform::MoveResult::kMoved:
      break;
    case platform::MoveResult::kImmovable:
      host.Explain({"model-replaced-by-content", modelFolder, model});
      return ReplaceByContent(host, makerFolder, model, newCopy);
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
    host.Explain({"leftover-found", makerFolder + name, model});
    if (!SettleLeftovers(host, makerFolder, model)) host.Explain({"leftover-stays", makerFolder + name, model});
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
    host.Explain({"leftover-stays", makerFolder, model});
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
    host.Explain({"model-not-copied", newCopy, ""});
    ClearAway(host, newCopy);
    return false;
  }

  std::string displaced;
  const bool inPlace = replacing ? SwapIn(host, makerFolder, model, newCopy, displaced)
                                 : host.Rename(newCopy, modelFolder) == platform::MoveResult::kMoved;
  if (!inPlace) {
    host.Explain({"model-not-swapped", modelFolder, ""});
    ClearAway(host, newCopy);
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
