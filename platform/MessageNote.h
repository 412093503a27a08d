#pragma once

// The text of a message note (see MessageNote in Host.h), in UTF-8, in the
// language the setting selects.

#include <string>
#include <string_view>

#include "platform/Host.h"

namespace platform {

// "" for kNone. `recordsFolder` is where the product records were looked for.
std::string MessageNoteText(MessageNote note, std::string_view languageSetting, const std::string& recordsFolder);

}  // namespace platform
