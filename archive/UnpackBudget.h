#pragma once

// What one run may unpack from all its archives together. The bound on one
// archive alone would not hold a run: a package may name the same monitor
// file in any number of profiles, and each profile unpacks it anew.

#include <cstdint>

class UnpackBudget {
 public:
  // Counts `count` bytes more; false, counting nothing, when they would take
  // the total past the bound.
  bool Take(std::uint64_t count);
  // What may still be unpacked.
  std::uint64_t left() const;

 private:
  std::uint64_t taken_ = 0;
};
