#pragma once

#include <string>
#include <string_view>

namespace platform {

// Maps a path as the logic forms it to the system's form: every "\" that is
// a character of its own (not the second byte of a two-byte character)
// becomes "/". This is the only place where separators are translated.
std::string NativePath(std::string_view path);

// The same, as a path is compared and shown: no closing separator (but for
// "/" itself) and no leading "./".
std::string PlainNativePath(std::string_view path);

}  // namespace platform
