/*
 * Scans extra-field blocks by their size fields to find one by id.
 */
#include "archive/ExtraField.h"

namespace archive_detail {

std::optional<std::string_view> FindExtraBlock(std::string_view extraField, unsigned id) {
  for (std::size_t at = 0; at + 4 <= extraField.size();) {
    const std::size_t size = LittleEndian(extraField, at + 2, 2);
    // A size that runs past the field ends the search.
    if (at + 4 + size > extraField.size()) return std::nullopt;
    if (LittleEndian(extraField, at, 2) == id) return extraField.substr(at + 4, size);
    at += 4 + size;
  }
  return std::nullopt;
}

}  // namespace archive_detail
