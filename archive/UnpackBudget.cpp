#include "archive/UnpackBudget.h"

#include "archive/UnpackLimits.h"

bool UnpackBudget::Take(std::uint64_t count) {
  if (count > left()) return false;
  taken_ += count;
  return true;
}

std::uint64_t UnpackBudget::left() const { return archive_detail::kMaxUnpackedBytes - taken_; }
