#pragma once

// A walk down folders that follows a symbolic link only where no one but
// this process's user or root can have put it: a link that root or this
// user owns, in a folder that only they may change (or a sticky one, where
// no one else may rename or remove what they own). Any other link, and
// anything that is not a folder, ends the walk. A product's store is walked
// so: its install location may be a folder others write, and a link they
// planted there would lead the run anywhere.

#include <string_view>
#include <vector>

#include "platform/Descriptor.h"

namespace platform {

// The folder reached from the open folder `start` through `components`
// (names; "" and "." are passed over), opened with O_PATH; invalid when a
// component is missing, not a folder, or a link that is not trusted.
Descriptor WalkTrustedFolders(int start, const std::vector<std::string_view>& components);

}  // namespace platform
