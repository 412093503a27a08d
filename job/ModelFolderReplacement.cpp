#include "job/ModelFolderReplacement.h"

#include <string_view>
#include <vector>

#include "job/FolderName.h"

namespace job {
namespace {

constexpr std::string_view kNewCopySuffix = ".lmfs-new";
constexpr std::string_view kOldFolderSuffix = ".lmfs-old";

// Removes `path` when something stands there. False when it stays.
bool ClearAway(platform::Host& host, const std::string& path) {
  return !host.Exists(path) || host.RemoveTree(path);
}

// Settles the leftovers of one model: its old folder goes back where the
// model's own folder is missing, and whatever transient folder remains is
// removed. False when a leftover stays.
bool SettleLeftovers(platform::Host& host, const std::string& makerFolder, const std::string& model) {
  const std::string modelFolder = makerFolder + model;
  const std::string oldFolder = makerFolder + OldFolderName(model);
  // A run cut short between the two renames of a swap left the model's last
  // complete folder under the old name: it goes back before anything else.
  if (!host.Exists(modelFolder) && host.IsFolder(oldFolder) && !host.Rename(oldFolder, modelFolder)) {
    return false;
  }
  return ClearAway(host, makerFolder + NewCopyName(model)) && ClearAway(host, oldFolder);
}

// The model whose transient folder `name` is, or "" when it is none.
std::string TransientOwner(const std::string& name) {
  for (const std::string_view suffix : {kNewCopySuffix, kOldFolderSuffix}) {
    if (name.size() > suffix.size() + 1 && name.front() == '.' && name.ends_with(suffix)) {
      return name.substr(1, name.size() - suffix.size() - 1);
    }
  }
  return "";
}

// Puts the new copy at the model's path, where the old folder stands. On
// success `displaced` names where the old folder went.
bool SwapIn(platform::Host& host, const std::string& newCopy, const std::string& modelFolder,
            const std::string& oldFolder, std::string& displaced) {
  switch (host.Exchange(newCopy, modelFolder)) {
    case platform::ExchangeResult::kExchanged:
      displaced = newCopy;
      return true;
    case platform::ExchangeResult::kFailed:
      return false;
    case platform::ExchangeResult::kUnsupported:
      break;
  }
  // Without an atomic exchange: the old folder aside, then the new one in.
  if (!host.Rename(modelFolder, oldFolder)) return false;
  if (!host.Rename(newCopy, modelFolder)) {
    host.Rename(oldFolder, modelFolder);
    return false;
  }
  displaced = oldFolder;
  return true;
}

}  // namespace

std::string NewCopyName(const std::string& model) { return "." + model + std::string(kNewCopySuffix); }

std::string OldFolderName(const std::string& model) { return "." + model + std::string(kOldFolderSuffix); }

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
  const std::string oldFolder = makerFolder + OldFolderName(model);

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
  const bool inPlace = replacing ? SwapIn(host, newCopy, modelFolder, oldFolder, displaced)
                                 : host.Rename(newCopy, modelFolder);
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
