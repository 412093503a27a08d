/*
 * Counts bytes taken against a fixed bound.
 */
#include "archive/UnpackBudget.h"

bool UnpackBudget::Take(std::uint64_t count) {
  // A count that is too large takes nothing.
  if (count > left()) return false;
  taken_ += count;
  return true;
}

std::uint64_t UnpackBudget::left() const { return bound_ - taken_; }
