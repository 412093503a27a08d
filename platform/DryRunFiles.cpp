/*
 * Wraps the real host's files for a dry run. InMemory reads a small input whole into a
 * MemoryInputFile. Collected holds every write in a string until Close hands it to the real file
 * in one pass. Discarding accepts writes and keeps nothing.
 */
#include "platform/DryRunFiles.h"

#include <cstdint>
#include <string>

#include "platform/MemoryInputFile.h"

namespace platform::dry_run {
namespace {

// Files up to this size are read whole; larger ones are read as they are.
constexpr std::uint64_t kReadWholeLimit = std::uint64_t{16} << 20;

class MemoryOutputFile : public OutputFile {
 public:
  explicit MemoryOutputFile(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  // Destruction closes too, so the collected bytes still reach the file if the caller never calls
  // Close; a second Close only repeats the first result.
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
      // A write that reports zero bytes counts as a failure; otherwise this loop could never end.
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

class DiscardingOutputFile : public OutputFile {
 public:
  bool Write(const void*, std::size_t size, std::size_t& written) override {
    written = size;
    return true;
  }
  bool Close() override { return true; }
};

}  // namespace

std::unique_ptr<InputFile> InMemory(std::unique_ptr<InputFile> file) {
  std::uint64_t size = 0;
  // A null file, one whose size cannot be told, or one over 16 MiB (16 << 20 = 16777216 bytes) is
  // handed back unread.
  if (file == nullptr || !file->Size(size) || size > kReadWholeLimit) return file;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::ptrdiff_t count = file->Read(bytes.data() + done, bytes.size() - done);
    // End of file or an error before the stated size is reached means the file cannot be read
    // whole, so null.
    if (count <= 0) return nullptr;
    done += static_cast<std::size_t>(count);
  }
  return std::make_unique<MemoryInputFile>(std::move(bytes));
}

std::unique_ptr<OutputFile> Collected(std::unique_ptr<OutputFile> file) {
  if (file == nullptr) return file;
  return std::make_unique<MemoryOutputFile>(std::move(file));
}

std::unique_ptr<OutputFile> Discarding() { return std::make_unique<DiscardingOutputFile>(); }

}  // namespace platform::dry_run
