/*
 * Checks whether a path may receive output, then writes a list of folders and files into it all or
 * nothing. WriteOutputFolder first asks WhyNotOutputFolder, then makes the folder or reuses an
 * empty one, and opens it as a descriptor. Every entry is created relative to that descriptor with
 * mkdirat and openat. Each entry is recorded in an Undo. Unless Keep is called after the last
 * write succeeds, the Undo's destructor removes the entries in reverse order, and the folder too
 * when this call made it.
 */
#include "tools/pack/OutputFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Descriptor.h"
#include "tools/pack/FileBelow.h"

namespace pack {
namespace {

// An error counts as not empty, so a folder that cannot be read is refused.
bool IsEmptyFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_empty(path, error) && !error;
}

// What has been made so far, removed again unless the write is kept.
class Undo {
 public:
  Undo(int folder, std::string path, bool madeFolder)
      : folder_(folder), path_(std::move(path)), madeFolder_(madeFolder) {}
  ~Undo() {
    if (kept_) return;
    // Reverse order removes files and sub-folders before the folders that hold them, given that
    // `files` lists folders first. Failures of unlinkat are ignored.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      ::unlinkat(folder_, it->first.c_str(), it->second ? AT_REMOVEDIR : 0);
    }
    // Runs only after the entries are gone, and only for a folder this call made; an empty folder
    // that existed before is left in place.
    if (madeFolder_) ::rmdir(path_.c_str());
  }
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;

  void Made(const std::string& path, bool folder) { made_.emplace_back(path, folder); }
  void Keep() { kept_ = true; }

 private:
  int folder_;
  std::string path_;
  bool madeFolder_;
  bool kept_ = false;
  std::vector<std::pair<std::string, bool>> made_;
};

}  // namespace

std::string WhyNotOutputFolder(const std::string& path) {
  struct stat info {};
  // lstat does not follow a symlink, so a link to a folder is reported as not a folder.
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return path + " exists and is not a folder";
    if (!IsEmptyFolder(path)) return path + " is a folder that is not empty";
    return "";
  }
  // Any error other than "does not exist", such as a permission error, is reported with its
  // strerror text.
  if (errno != ENOENT) return path + ": " + std::strerror(errno);
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code error;
  // A path with no parent part, such as "out", lies in the current folder and passes. A parent
  // that cannot be examined is refused like a missing one.
  if (!parent.empty() && !std::filesystem::is_directory(parent, error)) {
    return "the folder " + parent.string() + " that " + path + " would lie in does not exist";
  }
  return "";
}

std::string WriteOutputFolder(const std::string& path, const std::vector<OutputFile>& files) {
  const std::string why = WhyNotOutputFolder(path);
  if (!why.empty()) return why;
  bool made = false;
  // EEXIST means an existing, empty folder that was accepted above. It is used as it is, and
  // `made` stays false so a failure does not remove it.
  if (::mkdir(path.c_str(), 0777) == 0) {
    made = true;
  } else if (errno != EEXIST) {
    return path + ": " + std::strerror(errno);
  }
  const platform::Descriptor folder(
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) {
    const std::string cause = path + ": " + std::strerror(errno);
    // No Undo exists yet, so a folder this call made is removed here by hand.
    if (made) ::rmdir(path.c_str());
    return cause;
  }
  // Declared after `folder`, so it is destroyed first and its unlinkat calls still have an open
  // descriptor.
  Undo undo(folder.get(), path, made);
  for (const OutputFile& file : files) {
    const std::string failed = path + "/" + file.path + ": ";
    if (file.folder) {
      if (::mkdirat(folder.get(), file.path.c_str(), 0777) != 0)
        return failed + std::strerror(errno);
      undo.Made(file.path, true);
      continue;
    }
    platform::Descriptor out(::openat(folder.get(), file.path.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid()) return failed + std::strerror(errno);
    // Recorded before the write, so a file whose write fails is removed as well.
    undo.Made(file.path, false);
    // release hands the descriptor to close, so `out` does not close it a second time. close's
    // result is checked because a write error can first show there.
    if (!WriteAll(out.get(), file.bytes) || ::close(out.release()) != 0)
      return failed + std::strerror(errno);
  }
  // Reached only when every entry was written; every earlier return leaves kept_ false and the
  // destructor removes what was made.
  undo.Keep();
  return "";
}

}  // namespace pack
