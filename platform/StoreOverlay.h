#pragma once

// What a dry run would have done outside the package folder, in the profile
// stores: for each path it made, removed, copied to or moved, what stands
// there now and where that can be read. A copy into a store is read from the
// dry run's own copy of what was copied; a folder moved to another name is
// read where it really is. So a later step (or the second product's run over
// the same store) sees what the run before it would have written. Paths are
// absolute and normalized.

#include <map>
#include <optional>
#include <string>

namespace platform {

class StoreOverlay {
 public:
  struct Entry {
    bool exists = false;
    bool folder = false;
    // Where what stands there can be read; "" for a folder made empty or an
    // empty file.
    std::string backing;
    // Whether the run made it (a copy, a folder, a mark): removing it asks
    // nothing of the file system. Otherwise `backing` is the real path.
    bool made = false;
  };

  // What stands at `path` as far as the overlay knows: recorded there, or
  // derived from the nearest recorded folder above it (then `exists` and
  // `folder` are false: the caller asks `backing`).
  struct View {
    enum class Kind { kUnknown, kRecorded, kDerived } kind = Kind::kUnknown;
    Entry entry;
  };
  View Find(const std::string& path) const;

  // Records `entry` at `path`; what was recorded below it no longer holds.
  void Set(const std::string& path, Entry entry);

  // Records that `from`, standing as `entry`, moved to `to`: what was
  // recorded below `from` goes below `to`, and nothing stands at `from`.
  void Move(const std::string& from, const Entry& entry, const std::string& to);

  // Records that `a` (standing as `aEntry`) and `b` exchanged names.
  void Exchange(const std::string& a, const Entry& aEntry, const std::string& b, const Entry& bEntry);

  // The names recorded directly below `folder`, with whether each exists.
  std::map<std::string, bool> Children(const std::string& folder) const;

 private:
  // Takes out the entries strictly below `path`, keyed by what follows it.
  std::map<std::string, Entry> TakeBelow(const std::string& path);
  void PutBelow(const std::string& path, std::map<std::string, Entry> entries);

  std::map<std::string, Entry> entries_;
};

}  // namespace platform
