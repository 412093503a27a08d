#include "tools/pack/MemoryDocumentHost.h"

#include <algorithm>
#include <cstring>

namespace pack {
namespace {

class MemoryInput : public platform::InputFile {
 public:
  explicit MemoryInput(const std::string& bytes) : bytes_(bytes) {}

  std::ptrdiff_t Read(void* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  bool Seek(std::uint64_t offset) override {
    if (offset > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(offset);
    return true;
  }
  bool Size(std::uint64_t& size) override {
    size = bytes_.size();
    return true;
  }

 private:
  const std::string& bytes_;
  std::size_t position_ = 0;
};

}  // namespace

std::string ParserProblemText(const std::string& problem) {
  if (problem.empty()) return "not well-formed XML";
  const std::size_t tab = problem.find('\t');
  if (tab == std::string::npos) return problem;
  return problem.substr(0, tab) + ": " + problem.substr(tab + 1);
}

// No records and no write pause: nothing but the document is ever asked for.
MemoryDocumentHost::MemoryDocumentHost(std::string path, std::string bytes)
    : platform::LinuxHost("", 0), path_(std::move(path)), bytes_(std::move(bytes)) {}

std::unique_ptr<platform::InputFile> MemoryDocumentHost::OpenForReading(const std::string& path) {
  if (path != path_) return nullptr;
  return std::make_unique<MemoryInput>(bytes_);
}

void MemoryDocumentHost::Explain(const platform::Explanation& explanation) {
  if (explanation.code == "xml-refused") refusal_ = explanation.detail;
}

}  // namespace pack
