/*
 * Wraps a real host so that each call which creates, removes, copies or renames on disk is checked
 * first and then forwarded. Resolve walks the given path one component at a time against the live
 * file system to find the name the system would act on. Confine compares that name with the
 * canonical writable folders and reports a Finding when it lies outside them. ExpectRefused
 * reports a call that Resolve predicted would fail but which succeeded. Files made through
 * CreateFile are wrapped in CountedFile, which adds each successful write into that file's
 * madeFiles_ element.
 */
#include "fuzz/support/GuardedHost.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "fuzz/support/Finding.h"

namespace fuzz_support {

namespace fs = std::filesystem;

namespace {

// A file that counts what is written into it.
class CountedFile : public platform::OutputFile {
 public:
  // Holds a reference into the host's madeFiles_ deque, so the returned file must not outlive the
  // GuardedHost that made it.
  CountedFile(std::unique_ptr<platform::OutputFile> file, std::uint64_t& written)
      : file_(std::move(file)), written_(written) {}

  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    if (!file_->Write(data, size, written)) return false;
    // The count grows only after the real write succeeds, by the size it reports, so a failed
    // write adds nothing.
    written_ += written;
    return true;
  }
  bool Close() override { return file_->Close(); }

 private:
  std::unique_ptr<platform::OutputFile> file_;
  std::uint64_t& written_;
};

}  // namespace

GuardedHost::GuardedHost(platform::Host& real, std::vector<fs::path> writableFolders) : real_(real) {
  // Resolve replaces links on the way by their targets, so a writable folder must be stored by its
  // real path for the prefix test in Confine to match.
  for (const fs::path& folder : writableFolders) writable_.push_back(fs::weakly_canonical(folder).generic_string());
}

std::optional<fs::path> GuardedHost::Resolve(const std::string& given, bool createsParents) {
  // The platform maps "\" to "/", and the system stops at a NUL.
  std::string path = given.substr(0, given.find('\0'));
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) return std::nullopt;  // the system finds no such name

  // A relative path starts from the process's current directory, as the system would resolve it.
  fs::path resolved = !path.empty() && path.front() == '/' ? fs::path("/") : fs::current_path();
  bool missing = false;  // a component on the way does not exist (yet)
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    // A component followed only by slashes still counts as the last, so in "M1/" the name M1 is
    // final.
    const bool last = end == path.size() || path.find_first_not_of('/', end) == std::string::npos;
    start = end + 1;
    if (part.empty()) continue;
    // Once a component is missing, any later one means the system fails before acting, unless the
    // call makes parents itself; for example, "stage/M1/../x" with M1 absent is refused here
    // rather than taken as "stage/x".
    if (missing && !createsParents) return std::nullopt;
    if (part == ".") continue;
    if (part == "..") {
      // Going up applies to the name built so far, which is already real because links before it
      // were replaced by their targets.
      resolved = resolved.parent_path();
      continue;
    }
    resolved /= part;
    if (missing) continue;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(resolved, error);
    if (!fs::exists(status)) {
      missing = true;
    } else if (fs::is_symlink(status)) {
      // A link in the middle is followed so that later parts resolve under its target; a link as
      // the last part is kept, since the call acts on the link itself.
      if (!last) resolved = fs::weakly_canonical(resolved, error);
    } else if (!fs::is_directory(status) && !last) {
      // A file used as a folder on the way makes the system refuse the call.
      return std::nullopt;
    }
  }
  return resolved.lexically_normal();
}

bool GuardedHost::Confine(const char* operation, const std::string& path, bool createsParents,
                          bool mayBeWritableFolder) const {
  // This is set before resolving, so Acted() is true even when the call is then refused or fails.
  acted_ = true;
  const std::optional<fs::path> resolved = Resolve(path, createsParents);
  if (!resolved) return false;
  std::string name = resolved->generic_string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  for (const std::string& folder : writable_) {
    // Naming a writable folder itself is allowed only for the calls that create; removing it,
    // copying over it or renaming it is not.
    if (name == folder && mayBeWritableFolder) return true;
    // The character after the prefix must be a slash, so "/x/stage2" does not count as inside
    // "/x/stage".
    if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
        name[folder.size()] == '/') {
      return true;
    }
  }
  Finding(std::string(operation) + " outside the writable folders: \"" + path + "\" acts on " + name);
}

// Only one direction is checked: a call predicted to act that then fails is ordinary, but one
// predicted refused that succeeds means Resolve misjudged the path.
void GuardedHost::ExpectRefused(const char* operation, const std::string& path, bool canAct, bool succeeded) {
  if (!canAct && succeeded) {
    Finding(std::string(operation) + " succeeded on \"" + path + "\", which the guard took as refused");
  }
}

// Calls that leave the disk unchanged are forwarded without checks.
bool GuardedHost::InitializeFramework() { return real_.InitializeFramework(); }
void GuardedHost::WriteToStandardOutput(std::string_view text) { real_.WriteToStandardOutput(text); }
std::string GuardedHost::LanguageSetting() { return real_.LanguageSetting(); }

platform::QueryResult GuardedHost::QueryProductInfo(const std::string& productCode, const std::string& property,
                                                    std::string* value, std::size_t capacity) {
  return real_.QueryProductInfo(productCode, property, value, capacity);
}

std::unique_ptr<platform::InputFile> GuardedHost::OpenForReading(const std::string& path) {
  return real_.OpenForReading(path);
}

std::unique_ptr<platform::OutputFile> GuardedHost::CreateFile(const std::string& path, bool buffered) {
  const bool canAct = Confine("CreateFile", path, false, true);
  std::unique_ptr<platform::OutputFile> file = real_.CreateFile(path, buffered);
  ExpectRefused("CreateFile", path, canAct, file != nullptr);
  if (file == nullptr) return file;
  // The entry is keyed by the path as given rather than the resolved one, which is how the zip
  // target's declared sizes are keyed.
  madeFiles_.push_back({path, 0});
  return std::make_unique<CountedFile>(std::move(file), madeFiles_.back().written);
}

bool GuardedHost::Exists(const std::string& path) { return real_.Exists(path); }
bool GuardedHost::IsFolder(const std::string& path) { return real_.IsFolder(path); }

bool GuardedHost::MakeFolder(const std::string& path) {
  const bool canAct = Confine("MakeFolder", path, false, true);
  const bool made = real_.MakeFolder(path);
  ExpectRefused("MakeFolder", path, canAct, made);
  return made;
}

bool GuardedHost::MakeFolders(const std::string& path) {
  // Missing folders on the way are allowed here because this call makes them itself.
  Confine("MakeFolders", path, true, true);
  return real_.MakeFolders(path);
}

bool GuardedHost::RemoveTree(const std::string& path) {
  const bool canAct = Confine("RemoveTree", path, false, false);
  const bool removed = real_.RemoveTree(path);
  ExpectRefused("RemoveTree", path, canAct, removed);
  return removed;
}

bool GuardedHost::CopyTree(const std::string& source, const std::string& destination,
                           const std::string& attributesFrom) {
  const bool canAct = Confine("CopyTree", destination, false, false);
  const bool copied = real_.CopyTree(source, destination, attributesFrom);
  ExpectRefused("CopyTree", destination, canAct, copied);
  return copied;
}

platform::MoveResult GuardedHost::Rename(const std::string& from, const std::string& to) {
  // The target is confined too, since a rename changes both names; when the source resolves as
  // refused, && skips the second check.
  const bool canAct = Confine("Rename", from, false, false) && Confine("Rename", to, false, false);
  const platform::MoveResult renamed = real_.Rename(from, to);
  ExpectRefused("Rename", from + "\" to \"" + to, canAct, renamed == platform::MoveResult::kMoved);
  return renamed;
}

platform::MoveResult GuardedHost::Exchange(const std::string& first, const std::string& second) {
  const bool canAct = Confine("Exchange", first, false, false) && Confine("Exchange", second, false, false);
  const platform::MoveResult result = real_.Exchange(first, second);
  ExpectRefused("Exchange", first + "\" with \"" + second, canAct,
                result == platform::MoveResult::kMoved);
  return result;
}

bool GuardedHost::ListFolder(const std::string& path, std::vector<std::string>& names) {
  return real_.ListFolder(path, names);
}
bool GuardedHost::SyncFolder(const std::string& path) { return real_.SyncFolder(path); }
bool GuardedHost::CurrentDirectory(std::string& path) { return real_.CurrentDirectory(path); }
std::unique_ptr<platform::FolderLock> GuardedHost::LockFolder(const std::string& path) {
  return real_.LockFolder(path);
}
void GuardedHost::WritePause() { real_.WritePause(); }

void GuardedHost::ShowMessage(const std::string& caption, const std::string& text, platform::MessageIcon icon,
                              platform::MessageNote note) {
  real_.ShowMessage(caption, text, icon, note);
}

}  // namespace fuzz_support
