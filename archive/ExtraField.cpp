#include "archive/ExtraField.h"

namespace archive_detail {

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::optional<std::string_view> FindExtraBlock(std::string_view extraField, unsigned id) {
  for (std::size_t at = 0; at + 4 <= extraField.size();) {
    const std::size_t size = LittleEndian(extraField, at + 2, 2);
    if (at + 4 + size > extraField.size()) return std::nullopt;
    if (LittleEndian(extraField, at, 2) == id) return extraField.substr(at + 4, size);
    at += 4 + size;
  }
  return std::nullopt;
}

}  // namespace archive_detail
