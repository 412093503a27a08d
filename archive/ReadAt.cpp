/*
 * Reads an exact byte range, resuming after short reads.
 */
#include "archive/ReadAt.h"

namespace archive_detail {

std::string ReadAt(platform::InputFile& file, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  if (!file.Seek(offset)) return "";
  std::size_t done = 0;
  while (done < size) {
    const std::ptrdiff_t count = file.Read(bytes.data() + done, size - done);
    // A read of zero or fewer bytes fails the whole range rather than returning what has arrived.
    if (count <= 0) return "";
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

}  // namespace archive_detail
