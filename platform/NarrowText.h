#pragma once

// Walking narrow text by characters of the locale's character set. In some
// two-byte sets (Shift_JIS, Big5, GBK, Johab) the second byte of a character
// can be 0x5C, the byte of "\", or another ASCII byte: it is part of that
// character, never a separator or the start of a search match. Under UTF-8
// and the other sets every such byte is a character of its own.

#include <cstddef>
#include <string_view>

namespace platform {

// The length in bytes (1 or 2) of the character that begins at `at`.
std::size_t CharacterLength(std::string_view text, std::size_t at);

// The position of the first "/" or "\" at or after `from` that is a
// character of its own, or npos.
std::size_t FindSeparator(std::string_view text, std::size_t from = 0);

// True when the last character of `text` is a "/" or "\" of its own.
bool EndsInSeparator(std::string_view text);

// The position of the first occurrence of `part` at or after `from` that
// begins on a character, or npos.
std::size_t FindText(std::string_view text, std::string_view part, std::size_t from = 0);

}  // namespace platform
