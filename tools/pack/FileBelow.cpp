/*
 * Reaches a single file below a folder by splitting its relative path into names and opening each
 * folder with openat beneath the previous one, using O_NOFOLLOW, so that no symbolic link on the
 * way is followed. Only `folder` itself is opened by path. ReadFileBelow opens that chain without
 * creating anything and takes only a regular file with one link, within a byte bound.
 * WriteFileBelow creates the missing folders and only a file that is new. WriteAll is the write
 * loop that WriteFileBelow relies on.
 */
#include "tools/pack/FileBelow.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/NarrowText.h"

namespace pack {
namespace {

// The names of a relative path, under either separator, "" and "." left
// out; empty when one is "..".
std::optional<std::vector<std::string>> Components(const std::string& relative) {
  // "models\\a/./b.xml" gives {"models", "a", "b.xml"}; a trailing separator leaves a final empty
  // name, which is skipped.
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = platform::FindSeparator(relative, start);
    if (end == std::string::npos) end = relative.size();
    const std::string name = relative.substr(start, end - start);
    if (name == "..") return std::nullopt;
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  // A path made only of separators and dots names nothing, and is refused like "..".
  if (names.empty()) return std::nullopt;
  return names;
}

// The folder holding the last component, opened beneath `folder`; with
// `make`, the missing folders on the way are made.
platform::Descriptor ParentBelow(const std::string& folder, const std::vector<std::string>& names,
                                 bool make) {
  platform::Descriptor current(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The loop stops before the last name, which is the file. A failed open makes `current` invalid,
  // and the loop ends with that invalid result.
  for (std::size_t i = 0; current.valid() && i + 1 < names.size(); ++i) {
    // The result of mkdirat is not checked: an existing folder is fine, and the openat after it
    // tells whether the folder can be entered.
    if (make) ::mkdirat(current.get(), names[i].c_str(), 0777);
    current = platform::Descriptor(
        ::openat(current.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return current;
}

}  // namespace

bool WriteAll(int file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as failure, so the loop cannot spin without making progress.
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::optional<std::string> ReadFileBelow(const std::string& folder, const std::string& relative,
                                         std::size_t maxBytes) {
  const std::optional<std::vector<std::string>> names = Components(relative);
  if (!names) return std::nullopt;
  const platform::Descriptor parent = ParentBelow(folder, *names, false);
  if (!parent.valid()) return std::nullopt;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then refuses it as not
  // regular.
  const platform::Descriptor file(::openat(parent.get(), names->back().c_str(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_nlink != 1 || static_cast<std::size_t>(info.st_size) > maxBytes) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
    // Stops as soon as the bytes read exceed the bound, even if the file is still growing.
    if (bytes.size() > maxBytes) return std::nullopt;
  }
}

bool WriteFileBelow(const std::string& folder, const std::string& relative,
                    const std::string& bytes) {
  const std::optional<std::vector<std::string>> names = Components(relative);
  if (!names) return false;
  const platform::Descriptor parent = ParentBelow(folder, *names, true);
  if (!parent.valid()) return false;
  platform::Descriptor file(::openat(parent.get(), names->back().c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // release() hands the descriptor over, so it is closed only once, here, where a failing close
  // also fails the write.
  return file.valid() && WriteAll(file.get(), bytes) && ::close(file.release()) == 0;
}

}  // namespace pack
