#pragma once

// The extra field of a zip directory record: a run of blocks, each a 16-bit
// id, a 16-bit size and that many bytes, all little-endian.

#include <optional>
#include <string_view>

#include "archive/LittleEndian.h"

namespace archive_detail {

// The data of the first block with `id`, or nothing when there is none or
// the field ends inside a block before it.
std::optional<std::string_view> FindExtraBlock(std::string_view extraField, unsigned id);

}  // namespace archive_detail
