/*
 * Holds the bytes in a string and serves them as an InputFile: Read copies from a position that
 * Seek sets and each read advances.
 */
#pragma once

// A file whose bytes are held in memory: read, sought and sized as a file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Host.h"

namespace platform {

class MemoryInputFile : public InputFile {
 public:
  explicit MemoryInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::ptrdiff_t Read(void* buffer, std::size_t size) override {
    // Seek keeps position_ at most the size, so this cannot underflow: with 10 bytes at position
    // 8, a read of 5 returns 2, then 0.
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
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace platform
