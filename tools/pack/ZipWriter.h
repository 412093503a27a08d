#pragma once

// Writes a zip archive with libzip, the same bytes for the same items:
// entries in the order given, each with a fixed time (1980-01-01 00:00, the
// first a zip can hold, as the DOS time fields give it, whatever the time
// zone), fixed Unix permissions (files 0644, folders 0755), names marked as
// UTF-8, and each file deflated where that makes it smaller, else stored:
// the two methods the tool reads.

#include <optional>
#include <string>
#include <vector>

#include "tools/pack/ArchiveItem.h"

namespace pack {

// The archive's bytes; empty when libzip fails, with its words in `cause`.
std::optional<std::string> WriteZip(const std::vector<ArchiveItem>& items, std::string& cause);

}  // namespace pack
