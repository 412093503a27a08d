#pragma once

// What one run may write into its staging folders, all together: the
// unpacked data, the copies of the archives, and every file and folder it
// makes counted as a block at least. The bound on one archive alone would
// not hold a run: a package may name the same monitor file in any number of
// profiles, and each profile unpacks it anew.

#include <cstdint>

class UnpackBudget {
 public:
  // What a run may write into its staging folders: room for two archives at
  // their bound, with every entry counted.
  static constexpr std::uint64_t kRunBytes = std::uint64_t{32} << 20;
  // What a file or folder takes on a disk, whatever it holds.
  static constexpr std::uint64_t kBytesPerMade = 4096;
  // The most a monitor file's copy of its archive takes: the length field
  // of its header is 16 bits.
  static constexpr std::uint64_t kBytesPerArchiveCopy = 65535 + kBytesPerMade;

  explicit UnpackBudget(std::uint64_t bound = kRunBytes) : bound_(bound) {}

  // Counts `count` bytes more; false, counting nothing, when they would take
  // the total past the bound.
  bool Take(std::uint64_t count);
  // What may still be unpacked.
  std::uint64_t left() const;

 private:
  std::uint64_t bound_;
  std::uint64_t taken_ = 0;
};
