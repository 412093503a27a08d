#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace archive_detail {

// True when an entry name stays below the destination it is joined to: not
// absolute ("/" or "\" in front, or a drive such as "C:") and without a ".."
// part under either separator.
bool StaysInsideDestination(std::string_view name);

// The name an entry is unpacked under, in the locale's character set. A name
// that the archive marks as UTF-8 (general-purpose flag bit 11), or that
// carries an Info-ZIP Unicode path field (0x7075) made for this very stored
// name (its CRC matches), is the Unicode name converted to the locale's set
// ("?" for what the set cannot hold); any other is used as stored.
std::string EntryNameInLocale(std::string_view storedName, std::uint64_t flags, std::string_view extraField);

}  // namespace archive_detail
