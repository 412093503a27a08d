#pragma once

// What the processes this one started have written: the kernel adds the
// bytes a child passed to write calls (to files, pipes, anything) to its
// parent's count once the parent has waited for it.

#include <cstdint>
#include <optional>

namespace hostile_testing {

// The bytes this process and the children it has waited for have written so
// far ("wchar" of /proc/self/io); none where the kernel keeps no such count.
std::optional<std::uint64_t> BytesWrittenSoFar();

}  // namespace hostile_testing
