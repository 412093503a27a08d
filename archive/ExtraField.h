#pragma once

// The extra field of a zip directory record: a run of blocks, each a 16-bit
// id, a 16-bit size and that many bytes, all little-endian.

#include <cstdint>
#include <optional>
#include <string_view>

namespace archive_detail {

// The data of the first block with `id`, or nothing when there is none or
// the field ends inside a block before it.
std::optional<std::string_view> FindExtraBlock(std::string_view extraField, unsigned id);

// The `count`-byte little-endian number at `at` in `bytes`.
std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int count);

}  // namespace archive_detail
