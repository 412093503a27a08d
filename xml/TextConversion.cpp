/*
 * Converts between narrow text and the UTF-8 xmlChar text that libxml2 holds, through the
 * platform's converters, and replaces every match of one narrow string in another.
 */
#include "xml/TextConversion.h"

#include <string_view>

#include "platform/NarrowText.h"
#include "platform/TextEncoding.h"

WideString NarrowToWide(std::string narrow) { return WideString(platform::NarrowToUtf8(narrow)); }

std::string WideToNarrow(const xmlChar* wide) {
  // Null and empty input both give an empty string without calling the converter.
  if (wide == nullptr) return {};
  const std::string_view utf8(reinterpret_cast<const char*>(wide));  // up to the first NUL
  if (utf8.empty()) return {};
  return platform::Utf8ToNarrow(utf8);
}

int ReplaceAll(std::string& text, const std::string& find, const std::string& replacement) {
  if (find.empty()) return 0;
  int count = 0;
  // Matches begin on whole characters, never on a second byte.
  for (std::size_t at = platform::FindText(text, find); at != std::string::npos;
       at = platform::FindText(text, find, at + find.size())) {
    ++count;
  }
  // Nothing matched: text stays as it was and no copy is made.
  if (count == 0) return 0;

  std::string result;
  const std::size_t occurrences = static_cast<std::size_t>(count);
  // Reserves the final size, counted in the first pass: "a\nb\n" with "\n" to "\r\n" gives 4 - 2 +
  // 4 = 6.
  result.reserve(text.size() - find.size() * occurrences + replacement.size() * occurrences);
  std::size_t from = 0;
  for (std::size_t at = platform::FindText(text, find); at != std::string::npos;
       at = platform::FindText(text, find, from)) {
    result.append(text, from, at - from);
    result.append(replacement);
    from = at + find.size();
  }
  result.append(text, from, std::string::npos);
  text = std::move(result);
  return count;
}
