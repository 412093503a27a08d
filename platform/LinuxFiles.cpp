// File streams of the Linux host.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/LinuxHost.h"
#include "platform/NarrowText.h"

namespace platform {
namespace {

class StreamInputFile : public InputFile {
 public:
  explicit StreamInputFile(std::FILE* file) : file_(file) {}
  ~StreamInputFile() override { std::fclose(file_); }
  StreamInputFile(const StreamInputFile&) = delete;
  StreamInputFile& operator=(const StreamInputFile&) = delete;

  std::ptrdiff_t Read(void* buffer, std::size_t size) override {
    const std::size_t count = std::fread(buffer, 1, size, file_);
    if (count == 0 && std::ferror(file_)) return -1;
    return static_cast<std::ptrdiff_t>(count);
  }
  bool Seek(std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
  }
  bool Size(std::uint64_t& size) override {
    struct stat info;
    if (::fstat(::fileno(file_), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }

 private:
  std::FILE* file_;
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

// True when the open file is a regular file, and, below the package folder,
// has no other name: a hard link there could stand for a file elsewhere.
bool IsPlainFile(int fd, bool belowPackage) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (!belowPackage || info.st_nlink == 1);
}

// Clears O_NONBLOCK, which the opening used so that a named pipe could not
// block it.
bool MakeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

std::unique_ptr<InputFile> LinuxHost::OpenForReading(const std::string& path) {
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return nullptr;
  // Only a regular file is a file to read: a folder opens on Linux, and a
  // named pipe would block the opening (or a device the reading) for good.
  Descriptor fd(::openat(resolved.folder, resolved.name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | (resolved.belowPackage ? O_NOFOLLOW : 0)));
  if (!fd.valid() || !IsPlainFile(fd.get(), resolved.belowPackage) || !MakeBlocking(fd.get())) {
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd.get(), "rb");
  if (file == nullptr) return nullptr;
  fd.release();
  return std::make_unique<StreamInputFile>(file);
}

std::unique_ptr<OutputFile> LinuxHost::CreateFile(const std::string& path, bool buffered) {
  // A file path that ends in a separator names a folder: the file is never
  // made under the name before it.
  if (EndsInSeparator(path)) return nullptr;
  const ResolvedPath resolved = Resolve(path);
  if (!resolved.reachable) return nullptr;
  // Never write through a link that stands where the file should be, and
  // empty an existing file only once it is known to be a plain one.
  Descriptor fd(::openat(resolved.folder, resolved.name.c_str(),
                         O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid() || !IsPlainFile(fd.get(), resolved.belowPackage) || ::ftruncate(fd.get(), 0) != 0 ||
      !MakeBlocking(fd.get())) {
    return nullptr;
  }
  if (!buffered) return std::make_unique<DirectOutputFile>(fd.release());
  std::FILE* file = ::fdopen(fd.get(), "wb");
  if (file == nullptr) return nullptr;
  fd.release();
  return std::make_unique<StreamOutputFile>(file);
}

}  // namespace platform
