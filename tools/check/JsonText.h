#pragma once

// Text as a JSON string.

#include <string>

namespace check {

// `text` (UTF-8) as a quoted JSON string; what is not valid UTF-8 becomes
// U+FFFD, so that the document stays valid whatever the names hold.
std::string Json(const std::string& text);

}  // namespace check
