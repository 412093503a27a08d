#pragma once

// Numbers as zip records store them: little-endian, of 2, 4 or 8 bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace archive_detail {

// The `count`-byte little-endian number at `at` in `bytes`.
inline std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace archive_detail
