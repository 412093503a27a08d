// File streams of the Linux host.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/LinuxHost.h"
#include "platform/NarrowText.h"

namespace platform {
namespace {

// A file read through a buffer of its own, filled with pread: a move of the
// reading position costs no system call, so a reader that seeks about in a
// small file (a zip reader does, twice an entry) reads it once.
class BufferedInputFile : public InputFile {
 public:
  explicit BufferedInputFile(Descriptor fd) : fd_(std::move(fd)) {}

  std::ptrdiff_t Read(void* buffer, std::size_t size) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
        if (!Fill()) return done > 0 ? static_cast<std::ptrdiff_t>(done) : -1;
        if (bufferLength_ == 0) break;  // the end of the file
      }
      const std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
      const std::size_t count = std::min(size - done, bufferLength_ - offset);
      std::memcpy(out + done, buffer_ + offset, count);
      done += count;
      position_ += count;
    }
    return static_cast<std::ptrdiff_t>(done);
  }
  bool Seek(std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    position_ = offset;
    return true;
  }
  bool Size(std::uint64_t& size) override {
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }

 private:
  // Reads the block at the reading position; false on a read error.
  bool Fill() {
    ssize_t count;
    do {
      count = ::pread(fd_.get(), buffer_, sizeof buffer_, static_cast<off_t>(position_));
    } while (count < 0 && errno == EINTR);
    if (count < 0) return false;
    bufferStart_ = position_;
    bufferLength_ = static_cast<std::size_t>(count);
    return true;
  }

  Descriptor fd_;
  char buffer_[64 * 1024];
  std::uint64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
  std::uint64_t position_ = 0;
};

class StreamOutputFile : public OutputFile {
 public:
  explicit StreamOutputFile(std::FILE* file) : file_(file) {}
  ~StreamOutputFile() override { Close(); }
  StreamOutputFile(const StreamOutputFile&) = delete;
  StreamOutputFile& operator=(const StreamOutputFile&) = delete;

  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    if (file_ == nullptr) return false;
    written = std::fwrite(data, 1, size, file_);
    return written == size;
  }
  bool Close() override {
    if (file_ == nullptr) return true;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  std::FILE* file_;
};

class DirectOutputFile : public OutputFile {
 public:
  explicit DirectOutputFile(int fd) : fd_(fd) {}
  ~DirectOutputFile() override { Close(); }
  DirectOutputFile(const DirectOutputFile&) = delete;
  DirectOutputFile& operator=(const DirectOutputFile&) = delete;

  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    if (fd_ < 0) return false;
    ssize_t count;
    do {
      count = ::write(fd_, data, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return false;
    written = static_cast<std::size_t>(count);
    return true;
  }
  bool Close() override {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

// True when the open file is a regular file, and, below the package folder
// or a store, has no other name: a hard link there could stand for a file
// elsewhere.
bool IsPlainFile(int fd, bool beneath) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (!beneath || info.st_nlink == 1);
}

// Clears O_NONBLOCK, which the opening used so that a named pipe could not
// block it.
bool MakeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

std::unique_ptr<InputFile> LinuxHost::TryOpenForReading(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return nullptr;
  // Only a regular file is a file to read: a folder opens on Linux, and a
  // named pipe would block the opening (or a device the reading) for good.
  Descriptor fd(::openat(resolved.folder, resolved.name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | (resolved.beneath ? O_NOFOLLOW : 0)));
  if (!fd.valid() || !IsPlainFile(fd.get(), resolved.beneath) || !MakeBlocking(fd.get())) {
    return nullptr;
  }
  return std::make_unique<BufferedInputFile>(std::move(fd));
}

std::unique_ptr<OutputFile> LinuxHost::TryCreateFile(const std::string& path, bool buffered) {
  // A file path that ends in a separator names a folder: the file is never
  // made under the name before it.
  if (EndsInSeparator(path)) return nullptr;
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return nullptr;
  // A new file is the usual case, and one made here is a plain, empty file.
  Descriptor fd(::openat(resolved.folder, resolved.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    if (errno != EEXIST) return nullptr;
    // Never write through a link that stands where the file should be, and
    // empty an existing file only once it is known to be a plain one.
    fd = Descriptor(::openat(resolved.folder, resolved.name.c_str(),
                             O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid() || !IsPlainFile(fd.get(), resolved.beneath) || ::ftruncate(fd.get(), 0) != 0 ||
        !MakeBlocking(fd.get())) {
      return nullptr;
    }
  }
  if (!buffered) return std::make_unique<DirectOutputFile>(fd.release());
  std::FILE* file = ::fdopen(fd.get(), "wb");
  if (file == nullptr) return nullptr;
  fd.release();
  // Profile files are small: most are written with one system call.
  ::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
  return std::make_unique<StreamOutputFile>(file);
}

}  // namespace platform
