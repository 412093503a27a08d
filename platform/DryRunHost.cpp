/*
 * Maps each path the logic gives to a Place and answers from that Place. Below the package folder,
 * paths the run made are served from the shadow (shadowRoots_), removed paths are hidden
 * (removed_), and the rest are read from the real folder. Outside it, StoreOverlay entries stand
 * in for what the run would have done, falling back on the real machine. Before a change,
 * RealPathOf picks the real path whose file system decides, and the Refusal functions say whether
 * it would refuse. Refusals go through Explain to the sink, and messages and standard output are
 * recorded instead of shown.
 */
#include "platform/DryRunHost.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/DryRunFiles.h"
#include "platform/DryRunPaths.h"
#include "platform/MemoryInputFile.h"
#include "platform/NarrowText.h"
#include "platform/PackageFolder.h"
#include "platform/PathPlace.h"
#include "platform/WriteRefusals.h"

namespace platform {

using dry_run::InMemory;
using dry_run::IsAtOrBelow;
using dry_run::Normalized;
using dry_run::ParentOf;

namespace {

constexpr std::string_view kRefused = "host-refused";
constexpr std::string_view kLockHeld = "lock-held";

std::string SystemError(int error) { return std::strerror(error); }

// Why the file `at` below the package folder cannot be opened: every folder
// on the way is taken without following a link.
std::string WhyNotOpened(const std::string& package, const std::string& relative) {
  // Each component is checked with lstat, from the package folder down, so a link is reported
  // rather than followed. For "a/b" this checks package/a, then package/a/b. Only the last
  // component must be a regular, readable file with one name.
  struct stat info;
  std::string at = package;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    at.push_back('/');
    at.append(relative, start, end - start);
    const bool last = end == relative.size();
    start = end + 1;
    if (::lstat(at.c_str(), &info) != 0) return at + ": " + SystemError(errno);
    if (S_ISLNK(info.st_mode)) return at + " is a symbolic link";
    if (!last) continue;
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (info.st_nlink > 1) return "the file has more than one name (a hard link)";
    if (::faccessat(AT_FDCWD, at.c_str(), R_OK, AT_EACCESS) != 0) return SystemError(errno);
  }
  // Reached when every check passes, yet the host still failed to open the file.
  return "cannot be opened";
}

}  // namespace

DryRunHost::DryRunHost(LinuxHost& real, std::string shadowFolder, ExplanationSink sink)
    : real_(real), shadow_(shadowFolder + "/package"), storeCopies_(shadowFolder + "/stores"), sink_(std::move(sink)) {
  // The real host is told not to make lock files, since the dry run must leave the machine as it
  // found it.
  real_.SetMakesLockFiles(false);
  // With no current directory, package_ stays empty, and StoreEntry skips its rule for the package
  // folder's ancestors.
  if (!real_.CurrentDirectory(package_)) package_.clear();
  real_.MakeFolder(shadow_);
  real_.MakeFolder(storeCopies_);
}

DryRunHost::Place DryRunHost::Locate(const std::string& path) const {
  Place place;
  place.given = path;
  const PathPlace placed = PlacePath(path, package_);
  if (placed.kind != PathKind::kBelow) {
    place.side = Side::kElsewhere;
    // One folder reached by two spellings (a link to the install location,
    // say) is one place: what one run wrote there, the other sees.
    place.system = dry_run::ThroughRealFolders(Normalized(placed.native));
    return place;
  }
  std::vector<std::string_view> components;
  // A path that cannot be split into components, or whose native form is empty, is one the host
  // refuses.
  if (!SplitComponents(placed.native, components) || placed.native.empty()) {
    place.side = Side::kUnreachable;
    return place;
  }
  // Components are joined with '/', so "a" and "b" give "a/b", the key used by shadowRoots_ and
  // removed_.
  for (const std::string_view component : components) {
    if (!place.relative.empty()) place.relative.push_back('/');
    place.relative.append(component);
  }
  // A root at or above the path wins, so everything inside a folder the run made is served from
  // the shadow.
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
  // Outside the package folder, the parent is taken from the resolved system path, not from the
  // given spelling.
  if (place.side == Side::kElsewhere) return Locate(ParentOf(place.system));
  // The package folder itself, and an unreachable place, have no parent. The default Place is
  // kUnreachable, which every check refuses.
  if (place.relative.empty() || place.side == Side::kUnreachable) return Place{};
  const std::string parent = ParentOf(place.relative);
  // Relative to the package folder, as the logic's own relative paths are.
  return Locate(parent.empty() ? std::string(".") : parent);
}

StoreOverlay::Entry DryRunHost::StoreEntry(const Place& place) {
  const StoreOverlay::View view = overlay_.Find(place.system);
  StoreOverlay::Entry entry = view.entry;
  // Recorded entries are the overlay's own word. Derived entries point at a backing path, such as
  // a copy in the shadow, whose state is read now. Unknown places fall through to the real
  // machine.
  switch (view.kind) {
    case StoreOverlay::View::Kind::kRecorded:
      return entry;
    case StoreOverlay::View::Kind::kDerived:
      entry.exists = real_.Exists(entry.backing);
      entry.folder = entry.exists && real_.IsFolder(entry.backing);
      return entry;
    case StoreOverlay::View::Kind::kUnknown:
      break;
  }
  entry.backing = place.system;
  entry.made = false;
  // The folders the package folder lies in exist, as it does.
  if (!package_.empty() && (place.system == "/" || package_.starts_with(place.system + "/"))) {
    entry.exists = entry.folder = true;
    return entry;
  }
  // As the run's host finds it: beneath the store's install location,
  // through no link others may have put there.
  entry.exists = real_.Exists(place.given);
  entry.folder = entry.exists && real_.IsFolder(place.given);
  return entry;
}

bool DryRunHost::ExistsAt(const Place& place) {
  switch (place.side) {
    case Side::kShadow:
      return real_.Exists(place.system);
    case Side::kPackage:
      // Anything at or below a path the run removed is gone, whatever the disk still holds.
      for (const std::string& gone : removed_) {
        if (IsAtOrBelow(place.relative, gone)) return false;
      }
      return real_.Exists(place.given);
    case Side::kUnreachable:
      return false;
    case Side::kElsewhere:
      break;
  }
  return StoreEntry(place).exists;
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
  return StoreEntry(place).folder;
}

bool DryRunHost::MadeByRun(const Place& place) {
  if (place.side != Side::kElsewhere) return false;
  const StoreOverlay::Entry entry = StoreEntry(place);
  return entry.exists && entry.made;
}

std::string DryRunHost::RealPathOf(const Place& place) {
  switch (place.side) {
    case Side::kShadow:
      // The shadow holds only the run's own files, so no real file system can refuse a change
      // there.
      return "";
    case Side::kPackage:
    case Side::kUnreachable:
      return place.system;
    case Side::kElsewhere:
      break;
  }
  const StoreOverlay::Entry entry = StoreEntry(place);
  // What the run made exists only in the overlay, so nothing real decides. Otherwise the backing
  // path does.
  return entry.made ? "" : entry.backing;
}

bool DryRunHost::MayAddIn(const Place& folder, const std::string& object) {
  if (folder.side == Side::kUnreachable) return false;
  const std::string real = RealPathOf(folder);
  // An empty real path means nothing on the machine can refuse the addition.
  if (real.empty()) return true;
  const std::optional<Refusal> refusal = RefusalToAddIn(real);
  if (!refusal) return true;
  // The system's words are said of what the logic asked for; an attribute
  // or a mount, of what carries it.
  Explain({refusal->code, refusal->code == kRefused ? object : refusal->object, refusal->detail});
  return false;
}

bool DryRunHost::MayTakeOut(const Place& place, const std::string& object, bool tree) {
  if (place.side == Side::kShadow) return true;
  if (place.side == Side::kUnreachable) return false;
  std::optional<Refusal> refusal;
  // The folder it is taken out of is asked first, then the object itself. With `tree`, the object
  // is checked as a whole tree.
  const std::string folder = RealPathOf(Parent(place));
  if (!folder.empty()) refusal = RefusalToTakeOutOf(folder);
  const std::string real = RealPathOf(place);
  if (!refusal && !real.empty()) refusal = tree ? RefusalToRemoveTree(real) : RefusalToChange(real);
  if (!refusal) return true;
  Explain({refusal->code, refusal->code == kRefused ? object : refusal->object, refusal->detail});
  return false;
}

bool DryRunHost::MayAddInParent(const Place& place, const std::string& path) {
  const Place parent = Parent(place);
  if (!IsFolderAt(parent)) {
    Explain({kRefused, path, "the folder it belongs in does not exist"});
    return false;
  }
  return MayAddIn(parent, path);
}

bool DryRunHost::MayMakeNew(const Place& place, const std::string& path) {
  if (ExistsAt(place)) {
    Explain({kRefused, path, "already exists"});
    return false;
  }
  // Below a store the run reaches only what its host can: nothing below a
  // missing install location, nothing past a link it does not follow.
  // A path that ends in a separator names the folder itself, which is not
  // there yet: its parent is what must be reached.
  std::string reached = place.given;
  while (reached.size() > 1 && EndsInSeparator(reached)) reached.pop_back();
  // Below a folder the run itself made, nothing real needs reaching, because that folder exists
  // only in the overlay.
  if (place.side == Side::kElsewhere && !MadeByRun(Parent(place)) && !real_.CanReach(reached)) {
    Explain({kRefused, path, "the install location does not exist, or a link on the way is not followed"});
    return false;
  }
  return MayAddInParent(place, path);
}

bool DryRunHost::MakeShadowParents(const std::string& relative) {
  const std::string parent = ParentOf(relative);
  // An empty parent means the entry sits directly in the package folder, whose shadow the
  // constructor made.
  return parent.empty() || real_.MakeFolders(shadow_ + "/" + parent);
}

void DryRunHost::MarkMadeByRun(const std::string& relative) {
  // Taking it out of removed_ makes a path that was removed and then made again visible.
  shadowRoots_.insert(relative);
  removed_.erase(relative);
}

// Pre-increment, so the first copy is "stores/1" and no copy folder is reused.
std::string DryRunHost::NewStoreCopy() { return storeCopies_ + "/" + std::to_string(++copiesMade_); }

bool DryRunHost::InitializeFramework() { return real_.InitializeFramework(); }

// Output is kept for the caller through standardOutput(), not written.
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
      // Shadow files are read into memory where small, like the other files the run made.
      return InMemory(real_.OpenForReading(place.system));
    case Side::kUnreachable:
      Explain({kRefused, path, "a \"..\" part leads above the package folder"});
      return nullptr;
    case Side::kPackage: {
      if (!ExistsAt(place)) {
        // A path that is missing, or removed by this run, is refused with the system's own words
        // for a missing file.
        Explain({kRefused, path, SystemError(ENOENT)});
        return nullptr;
      }
      std::unique_ptr<InputFile> file = InMemory(real_.OpenForReading(path));
      if (file == nullptr) Explain({kRefused, path, WhyNotOpened(package_, place.relative)});
      return file;
    }
    case Side::kElsewhere:
      break;
  }
  const StoreOverlay::Entry entry = StoreEntry(place);
  // A missing entry, or a folder, yields null without an explanation.
  if (!entry.exists || entry.folder) return nullptr;
  // An empty backing means the run would have made an empty mark file (see CreateFile), which
  // reads as empty.
  if (entry.backing.empty()) return std::make_unique<MemoryInputFile>(std::string());
  // The run's own copies in the shadow are read into memory, while real store files are opened as
  // they are.
  return entry.made ? InMemory(real_.OpenForReading(entry.backing)) : real_.OpenForReading(entry.backing);
}

bool DryRunHost::Exists(const std::string& path) { return ExistsAt(Locate(path)); }

bool DryRunHost::IsFolder(const std::string& path) { return IsFolderAt(Locate(path)); }

bool DryRunHost::ListFolder(const std::string& path, std::vector<std::string>& names) {
  const Place place = Locate(path);
  if (place.side == Side::kShadow) return real_.ListFolder(place.system, names);
  if (!IsFolderAt(place)) return false;
  std::set<std::string> result;
  if (place.side == Side::kElsewhere) {
    const StoreOverlay::Entry entry = StoreEntry(place);
    std::vector<std::string> listed;
    // A folder the run made with no copy behind it has no listing on disk.
    if (!entry.backing.empty() && !real_.ListFolder(entry.backing, listed)) return false;
    for (const std::string& name : listed) {
      // Each real child is looked up again, so entries the overlay removed or moved away drop out.
      if (ExistsAt(Locate(place.system + "/" + name))) result.insert(name);
    }
    // The overlay's own records then add or hide names directly in this folder.
    for (const auto& [name, exists] : overlay_.Children(place.system)) {
      if (exists) {
        result.insert(name);
      } else {
        result.erase(name);
      }
    }
  } else {
    std::vector<std::string> listed;
    if (!real_.ListFolder(path, listed)) return false;
    for (const std::string& name : listed) {
      const std::string child = place.relative.empty() ? name : place.relative + "/" + name;
      // The "./" prefix keeps the child relative to the package folder, as Locate expects.
      if (ExistsAt(Locate("./" + child))) result.insert(name);
    }
    // Folders and files the run made directly in this folder exist only in the shadow, so they are
    // added by name.
    for (const std::string& root : shadowRoots_) {
      if (ParentOf(root) == place.relative) result.insert(dry_run::NameOf(root));
    }
  }
  names.assign(result.begin(), result.end());
  return true;
}

// Nothing was written, so nothing needs syncing; it succeeds wherever a folder stands.
bool DryRunHost::SyncFolder(const std::string& path) { return IsFolderAt(Locate(path)); }

bool DryRunHost::IsRunMark(const std::string& path) {
  const Place place = Locate(path);
  if (place.side != Side::kElsewhere) return ExistsAt(place) && real_.IsRunMark(path);
  const StoreOverlay::Entry entry = StoreEntry(place);
  if (!entry.exists) return false;
  // Elsewhere the run makes files only as empty marks (see CreateFile), so any file it made counts
  // as a mark.
  if (entry.made) return !entry.folder;
  // An untouched entry is asked through the logic's spelling; a moved or copied one through its
  // backing.
  return real_.IsRunMark(entry.backing == place.system ? place.given : entry.backing);
}

bool DryRunHost::CurrentDirectory(std::string& path) { return real_.CurrentDirectory(path); }

std::unique_ptr<FolderLock> DryRunHost::LockFolder(const std::string& path) {
  // Another run in progress: the check waits for it as the run would, so
  // that it never judges that run's staging folders or transient copies.
  std::unique_ptr<FolderLock> lock = real_.LockFolder(path);
  // When no lock is handed back, that is explained as a held lock.
  if (lock == nullptr) Explain({kLockHeld, path, ""});
  return lock;
}

// Nothing is written, so there is no write to pause after.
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
    // The explanation is replaced by "run-in-progress", and metRunInProgress() then tells the
    // caller to check again.
    metRun_ = true;
    if (sink_) sink_({"run-in-progress", package_, explanation.object});
    return;
  }
  if (sink_) sink_(explanation);
}

}  // namespace platform
