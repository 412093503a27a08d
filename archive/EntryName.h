#pragma once

#include <string>
#include <string_view>

namespace archive_detail {

// True when an entry name stays below the destination it is joined to: not
// absolute ("/" or "\" in front, or a drive such as "C:") and without a ".."
// part under either separator.
bool StaysInsideDestination(std::string_view name);

// The name an entry is unpacked under, in the locale's character set. A name
// the archive marks as Unicode (general-purpose flag bit 11, or an Info-ZIP
// Unicode path field made for the stored name) is converted from UTF-8 to
// the locale's set ("?" for what the set cannot hold); any other is used as
// stored.
std::string EntryNameInLocale(std::string_view name, bool unicode);

}  // namespace archive_detail
