/*
 * Turns arbitrary bytes into a quoted JSON string: invalid UTF-8 is first replaced by U+FFFD, then
 * quotes, backslashes and control characters are escaped.
 */
#include "tools/check/JsonText.h"

#include <cstdio>

namespace check {
namespace {

// Replaces what is not valid UTF-8 by U+FFFD, so that JSON stays valid.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the sequence length. A continuation byte or a byte from F8 to FF gives
    // 0, and such a byte is replaced on its own before the scan moves on by one byte.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
    // Lead bytes C0 and C1 could only encode ASCII values, so they are replaced as well.
    if (valid && length == 2 && c < 0xC2) valid = false;
    if (valid) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : ValidUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace check
