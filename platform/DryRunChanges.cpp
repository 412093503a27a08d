// The changes a dry run judges and answers: below the package folder they are
// made in the shadow; elsewhere they are recorded in the overlay, after the
// file system's refusals are looked for as the real change would meet them.

#include <sys/stat.h>

#include "platform/DryRunFiles.h"
#include "platform/DryRunHost.h"
#include "platform/DryRunPaths.h"
#include "platform/FolderMoving.h"
#include "platform/NarrowText.h"

namespace platform {

using dry_run::ParentOf;

namespace {

constexpr std::string_view kRefused = "host-refused";

}  // namespace

std::unique_ptr<OutputFile> DryRunHost::CreateFile(const std::string& path, bool buffered) {
  if (EndsInSeparator(path)) {
    Explain({kRefused, path, "a file name cannot end in a separator"});
    return nullptr;
  }
  const Place place = Locate(path);
  if (place.side == Side::kShadow) return dry_run::Collected(real_.CreateFile(place.system, buffered));
  // Elsewhere the run writes only the marks of a replacement by content
  // into a store: empty files, judged and not made.
  if (place.side == Side::kElsewhere) {
    if (!MayMakeNew(place, path)) return nullptr;
    overlay_.Set(place.system, {true, false, "", true});
    return dry_run::Discarding();
  }
  // Below the package folder it writes files only into its staging folders.
  if (place.side != Side::kPackage || place.relative.empty()) {
    Explain({kRefused, path, "not a file below the package folder"});
    return nullptr;
  }
  if (!MayAddInParent(place, path)) return nullptr;
  // Over an existing file only where the host would write it: a plain file
  // with one name.
  if (ExistsAt(place) && real_.OpenForReading(path) == nullptr) {
    Explain({kRefused, path, "exists and is not a plain file with one name"});
    return nullptr;
  }
  if (!MakeShadowParents(place.relative)) return nullptr;
  MarkMadeByRun(place.relative);
  return dry_run::Collected(real_.CreateFile(shadow_ + "/" + place.relative, buffered));
}

bool DryRunHost::MakeFolder(const std::string& path) {
  const Place place = Locate(path);
  if (place.side == Side::kShadow) return real_.MakeFolder(place.system);
  if (place.side == Side::kUnreachable) {
    Explain({kRefused, path, "a \"..\" part leads above the package folder"});
    return false;
  }
  if (!MayMakeNew(place, path)) return false;
  if (place.side == Side::kElsewhere) {
    overlay_.Set(place.system, {true, true, "", true});
    return true;
  }
  if (!MakeShadowParents(place.relative) || !real_.MakeFolder(shadow_ + "/" + place.relative)) return false;
  MarkMadeByRun(place.relative);
  return true;
}

bool DryRunHost::MakeFolders(const std::string& path) {
  const Place place = Locate(path);
  if (place.side == Side::kShadow) return real_.MakeFolders(place.system);
  if (IsFolderAt(place)) return true;
  if (ExistsAt(place)) {
    struct stat info;
    if (place.side == Side::kElsewhere && ::lstat(place.system.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      Explain({"store-link-refused", place.system, ""});
    } else {
      Explain({kRefused, path, "exists and is not a folder"});
    }
    return false;
  }
  const Place parent = Parent(place);
  if (parent.side == Side::kUnreachable && place.side != Side::kElsewhere) return false;
  if (parent.system == place.system) return false;
  const std::string parentPath = place.side == Side::kElsewhere ? parent.system : parent.given;
  return MakeFolders(parentPath) && MakeFolder(path);
}

bool DryRunHost::RemoveTree(const std::string& path) {
  const Place place = Locate(path);
  if (place.side == Side::kUnreachable) return false;
  if (place.side == Side::kShadow) {
    const bool removed = real_.RemoveTree(place.system);
    if (removed) {
      for (auto it = shadowRoots_.begin(); it != shadowRoots_.end();) {
        it = dry_run::IsAtOrBelow(*it, place.relative) ? shadowRoots_.erase(it) : std::next(it);
      }
    }
    return removed;
  }
  if (!ExistsAt(place)) return false;
  if (place.side == Side::kPackage && place.relative.empty()) return false;
  if (!MayTakeOut(place, path, /*tree=*/true)) return false;
  if (place.side == Side::kElsewhere) {
    overlay_.Set(place.system, StoreOverlay::Entry{});
  } else {
    removed_.insert(place.relative);
  }
  return true;
}

bool DryRunHost::CopyTree(const std::string& source, const std::string& destination,
                          const std::string& attributesFrom) {
  const Place from = Locate(source);
  const Place to = Locate(destination);
  if (from.side == Side::kShadow && to.side == Side::kShadow) {
    return real_.CopyTree(from.system, to.system, Locate(attributesFrom).system);
  }
  if (!IsFolderAt(from)) {
    Explain({kRefused, source, "not a folder"});
    return false;
  }
  if (to.side != Side::kElsewhere) {
    Explain({kRefused, destination, "not a copy the tool makes"});
    return false;
  }
  if (!MayMakeNew(to, destination)) return false;
  // What the copy would hold is copied into the shadow, where later steps
  // read it: the staging folder it comes from goes before the run ends.
  const std::string readable = from.side == Side::kElsewhere ? StoreEntry(from).backing : from.system;
  const std::string copy = NewStoreCopy();
  if (!real_.CopyTree(readable, copy, ParentOf(copy))) {
    Explain({kRefused, source, "cannot be copied whole (a file that is not regular, or more than 16 MiB)"});
    return false;
  }
  overlay_.Set(to.system, {true, true, copy, true});
  return true;
}

MoveResult DryRunHost::Rename(const std::string& from, const std::string& to) {
  const Place source = Locate(from);
  const Place target = Locate(to);
  if (source.side == Side::kShadow && target.side == Side::kShadow) return real_.Rename(source.system, target.system);
  if (source.side != Side::kElsewhere || target.side != Side::kElsewhere) return MoveResult::kFailed;
  if (!ExistsAt(source) || ExistsAt(target)) {
    Explain({kRefused, to, ExistsAt(target) ? "already exists" : from + " does not exist"});
    return MoveResult::kFailed;
  }
  if (!MayTakeOut(source, from, /*tree=*/false) || !MayAddIn(Parent(target), to)) return MoveResult::kFailed;
  const StoreOverlay::Entry entry = StoreEntry(source);
  // A folder the run made lies in an overlay's upper layer, which can move
  // it; only a file system that empties a folder it renames cannot.
  if (entry.folder && (entry.made ? EmptiesRenamedFolders(ParentOf(source.system))
                                  : HowFolderMoves(entry.backing) == FolderMoving::kCannotBeMoved)) {
    return MoveResult::kImmovable;
  }
  overlay_.Move(source.system, entry, target.system);
  return MoveResult::kMoved;
}

MoveResult DryRunHost::Exchange(const std::string& first, const std::string& second) {
  const Place a = Locate(first);
  const Place b = Locate(second);
  if (a.side != Side::kElsewhere || b.side != Side::kElsewhere || !ExistsAt(a) || !ExistsAt(b)) {
    return MoveResult::kFailed;
  }
  if (!MayTakeOut(a, first, /*tree=*/false) || !MayTakeOut(b, second, /*tree=*/false)) return MoveResult::kFailed;
  const StoreOverlay::Entry aEntry = StoreEntry(a);
  const StoreOverlay::Entry bEntry = StoreEntry(b);
  // What the store's file system would answer, as far as its type tells.
  for (const StoreOverlay::Entry* entry : {&aEntry, &bEntry}) {
    if (entry->made) continue;
    switch (HowFolderMoves(entry->backing)) {
      case FolderMoving::kRenamesOnly:
        return MoveResult::kUnsupported;
      case FolderMoving::kCannotBeMoved:
        return MoveResult::kImmovable;
      case FolderMoving::kExchanges:
        break;
    }
  }
  overlay_.Exchange(a.system, aEntry, b.system, bEntry);
  return MoveResult::kMoved;
}

}  // namespace platform
