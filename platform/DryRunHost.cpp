#include "platform/DryRunHost.h"

#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FolderMoving.h"
#include "platform/MemoryInputFile.h"
#include "platform/NarrowText.h"
#include "platform/PackageFolder.h"
#include "platform/PathPlace.h"

namespace platform {
namespace {

// What a run's host reports when a call would fail: the object and the cause.
constexpr std::string_view kRefused = "host-refused";
constexpr std::string_view kLockHeld = "lock-held";
constexpr const char* kAboveThePackage = "a \"..\" part leads above the package folder";

std::string SystemError(int error) { return std::strerror(error); }

// "/a//b/./c/" -> "/a/b/c"; ".." taken back lexically.
std::string Normalized(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  if (folder.empty()) return true;
  return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Files up to this size are read whole; larger ones are read as they are.
constexpr std::uint64_t kReadWholeLimit = std::uint64_t{16} << 20;

// The file's bytes in memory where it is small enough, else the file itself.
std::unique_ptr<InputFile> InMemory(std::unique_ptr<InputFile> file) {
  std::uint64_t size = 0;
  if (file == nullptr || !file->Size(size) || size > kReadWholeLimit) return file;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::ptrdiff_t count = file->Read(bytes.data() + done, bytes.size() - done);
    if (count <= 0) return nullptr;
    done += static_cast<std::size_t>(count);
  }
  return std::make_unique<MemoryInputFile>(std::move(bytes));
}

// A buffered file written in one go when it is closed.
class MemoryOutputFile : public OutputFile {
 public:
  explicit MemoryOutputFile(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  ~MemoryOutputFile() override { Close(); }
  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    bytes_.append(static_cast<const char*>(data), size);
    written = size;
    return true;
  }
  bool Close() override {
    if (file_ == nullptr) return closed_;
    std::size_t done = 0;
    bool good = true;
    while (good && done < bytes_.size()) {
      std::size_t written = 0;
      good = file_->Write(bytes_.data() + done, bytes_.size() - done, written) && written > 0;
      done += written;
    }
    closed_ = file_->Close() && good;
    file_.reset();
    return closed_;
  }

 private:
  std::unique_ptr<OutputFile> file_;
  std::string bytes_;
  bool closed_ = false;
};

// A file the dry run only judges: what is written goes nowhere.
class DiscardingOutputFile : public OutputFile {
 public:
  bool Write(const void*, std::size_t size, std::size_t& written) override {
    written = size;
    return true;
  }
  bool Close() override { return true; }
};

// Every file the dry run writes goes in one write: what matters is what the
// file holds and that it exists, not how its writes were cut.
std::unique_ptr<OutputFile> Collected(std::unique_ptr<OutputFile> file) {
  if (file == nullptr) return file;
  return std::make_unique<MemoryOutputFile>(std::move(file));
}

}  // namespace

DryRunHost::DryRunHost(LinuxHost& real, std::string shadowFolder, ExplanationSink sink)
    : real_(real), shadow_(std::move(shadowFolder)), sink_(std::move(sink)) {
  real_.SetMakesLockFiles(false);
  if (!real_.CurrentDirectory(package_)) package_.clear();
}

DryRunHost::Place DryRunHost::Locate(const std::string& path) const {
  Place place;
  place.given = path;
  const PathPlace placed = PlacePath(path, package_);
  if (placed.kind != PathKind::kBelow) {
    place.side = Side::kElsewhere;
    place.system = Normalized(placed.native);
    return place;
  }
  std::vector<std::string_view> components;
  if (!SplitComponents(placed.native, components) || placed.native.empty()) {
    place.side = Side::kUnreachable;
    return place;
  }
  for (const std::string_view component : components) {
    if (!place.relative.empty()) place.relative.push_back('/');
    place.relative.append(component);
  }
  for (const std::string& root : shadowRoots_) {
    if (IsAtOrBelow(place.relative, root)) {
      place.side = Side::kShadow;
      place.system = shadow_ + "/" + place.relative;
      return place;
    }
  }
  place.side = Side::kPackage;
  place.system = place.relative.empty() ? package_ : package_ + "/" + place.relative;
  return place;
}

DryRunHost::Place DryRunHost::Parent(const Place& place) const {
  if (place.side == Side::kElsewhere) return Locate(ParentOf(place.system));
  if (place.relative.empty() || place.side == Side::kUnreachable) return Place{};
  const std::string parent = ParentOf(place.relative);
  // Relative to the package folder, as the logic's own relative paths are.
  return Locate(parent.empty() ? std::string(".") : parent);
}

bool DryRunHost::MadeByRun(const Place& place) const {
  const auto made = elsewhere_.find(place.system);
  return place.side == Side::kElsewhere && made != elsewhere_.end() && made->second.exists;
}

bool DryRunHost::ExistsAt(const Place& place) {
  switch (place.side) {
    case Side::kShadow:
      return real_.Exists(place.system);
    case Side::kPackage:
      for (const std::string& gone : removed_) {
        if (IsAtOrBelow(place.relative, gone)) return false;
      }
      return real_.Exists(place.given);
    case Side::kUnreachable:
      return false;
    case Side::kElsewhere:
      break;
  }
  // The folders the package folder lies in exist, as it does.
  if (!package_.empty() && (place.system == "/" || package_.starts_with(place.system + "/"))) return true;
  for (std::string path = place.system;; path = ParentOf(path)) {
    const auto found = elsewhere_.find(path);
    if (found != elsewhere_.end()) {
      if (path == place.system) return found->second.exists;
      // Inside a folder this run made or removed: nothing more is known.
      return false;
    }
    if (path == "/" || path.empty()) break;
  }
  // As the run's host finds it: beneath the store's install location,
  // through no link others may have put there.
  return real_.Exists(place.given);
}

bool DryRunHost::IsFolderAt(const Place& place) {
  switch (place.side) {
    case Side::kShadow:
      return real_.IsFolder(place.system);
    case Side::kPackage:
      return ExistsAt(place) && real_.IsFolder(place.given);
    case Side::kUnreachable:
      return false;
    case Side::kElsewhere:
      break;
  }
  const auto found = elsewhere_.find(place.system);
  if (found != elsewhere_.end()) return found->second.exists && found->second.folder;
  return ExistsAt(place) && real_.IsFolder(place.given);
}

bool DryRunHost::MayWriteIn(const Place& folder, std::string_view code, const std::string& object) {
  if (folder.side == Side::kShadow) return true;
  if (folder.side == Side::kUnreachable) return false;
  const auto made = elsewhere_.find(folder.system);
  if (made != elsewhere_.end() && made->second.exists) return true;
  if (::faccessat(AT_FDCWD, folder.system.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  Explain({code, object, folder.system + ": " + SystemError(errno)});
  return false;
}

bool DryRunHost::MayWriteInParent(const Place& place, const std::string& path) {
  const Place parent = Parent(place);
  if (!IsFolderAt(parent)) {
    Explain({kRefused, path, "the folder it belongs in does not exist"});
    return false;
  }
  return MayWriteIn(parent, kRefused, path);
}

bool DryRunHost::MayMakeNew(const Place& place, const std::string& path) {
  if (ExistsAt(place)) {
    Explain({kRefused, path, "already exists"});
    return false;
  }
  // Below a store the run reaches only what its host can: nothing below a
  // missing install location, nothing past a link it does not follow.
  if (place.side == Side::kElsewhere && !MadeByRun(Parent(place)) && !real_.CanReach(place.given)) {
    Explain({kRefused, path, "the install location does not exist, or a link on the way is not followed"});
    return false;
  }
  return MayWriteInParent(place, path);
}

bool DryRunHost::MayRemoveTree(const std::string& systemPath, std::string& blocking) {
  struct stat info;
  if (::lstat(systemPath.c_str(), &info) != 0) return true;
  if (!S_ISDIR(info.st_mode)) return true;
  if (::faccessat(AT_FDCWD, systemPath.c_str(), W_OK | X_OK | R_OK, AT_EACCESS) != 0) {
    blocking = systemPath + ": " + SystemError(errno);
    return false;
  }
  DIR* folder = ::opendir(systemPath.c_str());
  if (folder == nullptr) {
    blocking = systemPath + ": " + SystemError(errno);
    return false;
  }
  bool removable = true;
  for (dirent* entry = ::readdir(folder); entry != nullptr && removable; entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    removable = MayRemoveTree(systemPath + "/" + name, blocking);
  }
  ::closedir(folder);
  return removable;
}

bool DryRunHost::MakeShadowParents(const std::string& relative) {
  const std::string parent = ParentOf(relative);
  return parent.empty() || real_.MakeFolders(shadow_ + "/" + parent);
}

void DryRunHost::MarkMadeByRun(const std::string& relative) {
  shadowRoots_.insert(relative);
  removed_.erase(relative);
}

void DryRunHost::SetElsewhere(const std::string& path, bool exists, bool folder) {
  // What was recorded below a folder that goes or comes anew no longer holds.
  for (auto it = elsewhere_.begin(); it != elsewhere_.end();) {
    it = IsAtOrBelow(it->first, path) && it->first != path ? elsewhere_.erase(it) : std::next(it);
  }
  elsewhere_[path] = State{exists, folder};
}

bool DryRunHost::InitializeFramework() { return real_.InitializeFramework(); }

void DryRunHost::WriteToStandardOutput(std::string_view text) { standardOutput_.append(text); }

std::string DryRunHost::LanguageSetting() { return real_.LanguageSetting(); }

QueryResult DryRunHost::QueryProductInfo(const std::string& productCode, const std::string& property,
                                         std::string* value, std::size_t capacity) {
  return real_.QueryProductInfo(productCode, property, value, capacity);
}

std::unique_ptr<InputFile> DryRunHost::OpenForReading(const std::string& path) {
  const Place place = Locate(path);
  switch (place.side) {
    case Side::kShadow:
      return InMemory(real_.OpenForReading(place.system));
    case Side::kUnreachable:
      Explain({kRefused, path, kAboveThePackage});
      return nullptr;
    case Side::kPackage: {
      if (!ExistsAt(place)) {
        Explain({kRefused, path, SystemError(ENOENT)});
        return nullptr;
      }
      std::unique_ptr<InputFile> file = InMemory(real_.OpenForReading(path));
      if (file == nullptr) {
        struct stat info;
        std::string cause = "cannot be opened";
        // Every folder on the way is taken without following a link.
        std::string at = package_;
        std::size_t start = 0;
        while (start <= place.relative.size()) {
          std::size_t end = place.relative.find('/', start);
          if (end == std::string::npos) end = place.relative.size();
          at.push_back('/');
          at.append(place.relative, start, end - start);
          const bool last = end == place.relative.size();
          start = end + 1;
          if (::lstat(at.c_str(), &info) != 0) {
            cause = at + ": " + SystemError(errno);
            break;
          }
          if (S_ISLNK(info.st_mode)) {
            cause = at + " is a symbolic link";
            break;
          }
          if (!last) continue;
          if (!S_ISREG(info.st_mode)) {
            cause = "not a regular file";
          } else if (info.st_nlink > 1) {
            cause = "the file has more than one name (a hard link)";
          } else if (::faccessat(AT_FDCWD, at.c_str(), R_OK, AT_EACCESS) != 0) {
            cause = SystemError(errno);
          }
        }
        Explain({kRefused, path, cause});
      }
      return file;
    }
    case Side::kElsewhere:
      if (!ExistsAt(place)) return nullptr;
      return real_.OpenForReading(place.system);
  }
  return nullptr;
}

std::unique_ptr<OutputFile> DryRunHost::CreateFile(const std::string& path, bool buffered) {
  if (EndsInSeparator(path)) {
    Explain({kRefused, path, "a file name cannot end in a separator"});
    return nullptr;
  }
  const Place place = Locate(path);
  if (place.side == Side::kShadow) return Collected(real_.CreateFile(place.system, buffered));
  // Elsewhere the run writes only the marks of a replacement by content
  // into a store: empty files, judged and not made.
  if (place.side == Side::kElsewhere) {
    if (!MayMakeNew(place, path)) return nullptr;
    SetElsewhere(place.system, true, false);
    return std::make_unique<DiscardingOutputFile>();
  }
  // Below the package folder it writes files only into its staging folders.
  if (place.side != Side::kPackage || place.relative.empty()) {
    Explain({kRefused, path, "not a file below the package folder"});
    return nullptr;
  }
  if (!MayWriteInParent(place, path)) return nullptr;
  // Over an existing file only where the host would write it: a plain file
  // with one name.
  if (ExistsAt(place) && real_.OpenForReading(path) == nullptr) {
    Explain({kRefused, path, "exists and is not a plain file with one name"});
    return nullptr;
  }
  if (!MakeShadowParents(place.relative)) return nullptr;
  MarkMadeByRun(place.relative);
  return Collected(real_.CreateFile(shadow_ + "/" + place.relative, buffered));
}

bool DryRunHost::Exists(const std::string& path) { return ExistsAt(Locate(path)); }

bool DryRunHost::IsFolder(const std::string& path) { return IsFolderAt(Locate(path)); }

bool DryRunHost::MakeFolder(const std::string& path) {
  const Place place = Locate(path);
  if (place.side == Side::kShadow) return real_.MakeFolder(place.system);
  if (place.side == Side::kUnreachable) {
    Explain({kRefused, path, kAboveThePackage});
    return false;
  }
  if (!MayMakeNew(place, path)) return false;
  if (place.side == Side::kElsewhere) {
    SetElsewhere(place.system, true, true);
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
        it = IsAtOrBelow(*it, place.relative) ? shadowRoots_.erase(it) : std::next(it);
      }
    }
    return removed;
  }
  if (!ExistsAt(place)) return false;
  if (place.side == Side::kPackage && place.relative.empty()) return false;
  const auto made = elsewhere_.find(place.system);
  const bool madeByRun = place.side == Side::kElsewhere && made != elsewhere_.end() && made->second.exists;
  if (!madeByRun) {
    if (!MayWriteIn(Parent(place), kRefused, path)) return false;
    std::string blocking;
    if (!MayRemoveTree(place.system, blocking)) {
      Explain({kRefused, path, blocking});
      return false;
    }
  }
  if (place.side == Side::kElsewhere) {
    SetElsewhere(place.system, false, false);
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
  SetElsewhere(to.system, true, true);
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
  if (!MayWriteIn(Parent(source), kRefused, from) || !MayWriteIn(Parent(target), kRefused, to)) {
    return MoveResult::kFailed;
  }
  const bool folder = IsFolderAt(source);
  // A folder the run made lies in an overlay's upper layer, which can move
  // it; only a file system that empties a folder it renames cannot.
  if (folder && (MadeByRun(source) ? EmptiesRenamedFolders(ParentOf(source.system))
                                   : HowFolderMoves(source.system) == FolderMoving::kCannotBeMoved)) {
    return MoveResult::kImmovable;
  }
  SetElsewhere(source.system, false, false);
  SetElsewhere(target.system, true, folder);
  return MoveResult::kMoved;
}

MoveResult DryRunHost::Exchange(const std::string& first, const std::string& second) {
  const Place a = Locate(first);
  const Place b = Locate(second);
  if (a.side != Side::kElsewhere || b.side != Side::kElsewhere || !ExistsAt(a) || !ExistsAt(b)) {
    return MoveResult::kFailed;
  }
  if (!MayWriteIn(Parent(a), kRefused, first) || !MayWriteIn(Parent(b), kRefused, second)) {
    return MoveResult::kFailed;
  }
  // What the store's file system would answer, as far as its type tells.
  for (const Place* place : {&a, &b}) {
    if (MadeByRun(*place)) continue;
    switch (HowFolderMoves(place->system)) {
      case FolderMoving::kRenamesOnly:
        return MoveResult::kUnsupported;
      case FolderMoving::kCannotBeMoved:
        return MoveResult::kImmovable;
      case FolderMoving::kExchanges:
        break;
    }
  }
  const bool aFolder = IsFolderAt(a);
  const bool bFolder = IsFolderAt(b);
  SetElsewhere(a.system, true, bFolder);
  SetElsewhere(b.system, true, aFolder);
  return MoveResult::kMoved;
}

bool DryRunHost::ListFolder(const std::string& path, std::vector<std::string>& names) {
  const Place place = Locate(path);
  if (place.side == Side::kShadow) return real_.ListFolder(place.system, names);
  if (!IsFolderAt(place)) return false;
  std::vector<std::string> listed;
  const auto made = elsewhere_.find(place.system);
  const bool madeByRun = place.side == Side::kElsewhere && made != elsewhere_.end();
  if (!madeByRun && !real_.ListFolder(place.side == Side::kElsewhere ? place.system : path, listed)) return false;
  std::set<std::string> result;
  for (const std::string& name : listed) {
    const std::string child = place.side == Side::kElsewhere   ? place.system + "/" + name
                              : place.relative.empty() ? name
                                                       : place.relative + "/" + name;
    if (ExistsAt(Locate(place.side == Side::kElsewhere ? child : "./" + child))) result.insert(name);
  }
  if (place.side == Side::kElsewhere) {
    for (const auto& [made, state] : elsewhere_) {
      if (state.exists && ParentOf(made) == place.system) result.insert(NameOf(made));
    }
  } else {
    for (const std::string& root : shadowRoots_) {
      if (ParentOf(root) == place.relative) result.insert(NameOf(root));
    }
  }
  names.assign(result.begin(), result.end());
  return true;
}

bool DryRunHost::SyncFolder(const std::string& path) { return IsFolderAt(Locate(path)); }

bool DryRunHost::IsRunMark(const std::string& path) {
  const Place place = Locate(path);
  if (MadeByRun(place)) return !IsFolderAt(place);
  return ExistsAt(place) && real_.IsRunMark(place.side == Side::kElsewhere ? place.given : path);
}

bool DryRunHost::CurrentDirectory(std::string& path) { return real_.CurrentDirectory(path); }

std::unique_ptr<FolderLock> DryRunHost::LockFolder(const std::string& path) {
  // Another run in progress: the check waits for it as the run would, so
  // that it never judges that run's staging folders or transient copies.
  std::unique_ptr<FolderLock> lock = real_.LockFolder(path);
  if (lock == nullptr) Explain({kLockHeld, path, ""});
  return lock;
}

void DryRunHost::WritePause() {}

void DryRunHost::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageNote note) {
  messages_.push_back({caption, text, icon, note});
}

void DryRunHost::Explain(const Explanation& explanation) {
  // A staging folder a run made after the check took the package folder's
  // lock (there was no lock file then to wait on) is that run's, not a
  // leftover: looked at again, a run holds the lock, or the folder is gone.
  if (explanation.code == "staging-folder-left" &&
      (real_.IsLockHeld(".") || !real_.Exists(explanation.object))) {
    metRun_ = true;
    if (sink_) sink_({"run-in-progress", package_, explanation.object});
    return;
  }
  if (sink_) sink_(explanation);
}

}  // namespace platform
