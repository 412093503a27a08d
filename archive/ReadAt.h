#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Host.h"

namespace archive_detail {

// The `size` bytes at `offset` in `file`, or "" when they cannot all be read.
std::string ReadAt(platform::InputFile& file, std::uint64_t offset, std::size_t size);

}  // namespace archive_detail
