/*
 * Maps absolute paths to recorded entries and answers lookups through the nearest recorded folder
 * above a path. Set, Move and Exchange first take out what is recorded below the paths they touch.
 * A folder's records therefore follow it when it is moved and are dropped when it is overwritten.
 */
#include "platform/StoreOverlay.h"

#include "platform/DryRunPaths.h"

namespace platform {

using dry_run::IsAtOrBelow;
using dry_run::ParentOf;

StoreOverlay::View StoreOverlay::Find(const std::string& path) const {
  // Walks up through ParentOf until "/" or an empty path. The first recorded entry found wins, so
  // a deeper record overrides one above it.
  for (std::string at = path;; at = ParentOf(at)) {
    const auto found = entries_.find(at);
    if (found != entries_.end()) {
      if (at == path) return {View::Kind::kRecorded, found->second};
      const Entry& above = found->second;
      // Below a folder that is gone, made empty, or is a file: nothing,
      // unless recorded itself (found first).
      if (!above.exists || !above.folder || above.backing.empty()) return {View::Kind::kRecorded, Entry{}};
      Entry derived = above;
      derived.exists = derived.folder = false;  // to be asked of the backing
      // The rest of the path is joined to the folder's backing. With "/s/a" backed by "/real/a",
      // "/s/a/b/c" reads "/real/a/b/c"; below "/" the whole path is appended.
      derived.backing += path.substr(at == "/" ? 0 : at.size());
      return {View::Kind::kDerived, derived};
    }
    if (at == "/" || at.empty()) break;
  }
  return {};
}

std::map<std::string, StoreOverlay::Entry> StoreOverlay::TakeBelow(const std::string& path) {
  std::map<std::string, Entry> below;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first != path && IsAtOrBelow(it->first, path)) {
      // Keys keep only what follows `path`, for PutBelow to join to another base.
      below.emplace(it->first.substr(path.size()), std::move(it->second));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  return below;
}

void StoreOverlay::PutBelow(const std::string& path, std::map<std::string, Entry> entries) {
  for (auto& [rest, entry] : entries) entries_[path + rest] = std::move(entry);
}

void StoreOverlay::Set(const std::string& path, Entry entry) {
  TakeBelow(path);
  entries_[path] = std::move(entry);
}

void StoreOverlay::Move(const std::string& from, const Entry& entry, const std::string& to) {
  std::map<std::string, Entry> below = TakeBelow(from);
  // `from` is recorded as gone rather than erased, so Find stops there instead of deriving from a
  // folder above.
  Set(from, Entry{});
  Set(to, entry);
  PutBelow(to, std::move(below));
}

void StoreOverlay::Exchange(const std::string& a, const Entry& aEntry, const std::string& b, const Entry& bEntry) {
  std::map<std::string, Entry> belowA = TakeBelow(a);
  std::map<std::string, Entry> belowB = TakeBelow(b);
  // Both subtrees are taken out before either entry is written, so neither is lost in the swap.
  entries_[a] = bEntry;
  entries_[b] = aEntry;
  PutBelow(a, std::move(belowB));
  PutBelow(b, std::move(belowA));
}

std::map<std::string, bool> StoreOverlay::Children(const std::string& folder) const {
  std::map<std::string, bool> children;
  for (const auto& [path, entry] : entries_) {
    // Only direct children count, and a gone entry is listed with false rather than left out.
    if (path != folder && ParentOf(path) == folder) children[dry_run::NameOf(path)] = entry.exists;
  }
  return children;
}

}  // namespace platform
