/*
 * Steps through narrow text a whole character at a time, using the lead-byte ranges of the narrow
 * set's two-byte kind.
 */
#include "platform/NarrowText.h"

#include <string>

#include "platform/TextEncoding.h"

namespace platform {

std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  // Bytes below 0x81 always stand alone, and so does a lead byte in the last position: with
  // "a\x81", position 1 gives 1.
  if (byte < 0x81 || at + 1 >= text.size()) return 1;
  switch (DoubleByteKindOfNarrowSet()) {
    case DoubleByteKind::kNone:
      return 1;
    case DoubleByteKind::kShiftJis:
      return byte <= 0x9F || (byte >= 0xE0 && byte <= 0xFC) ? 2 : 1;
    case DoubleByteKind::kLeadFrom81:
      return byte <= 0xFE ? 2 : 1;
    case DoubleByteKind::kJohab:
      return byte >= 0x84 && byte <= 0xF9 ? 2 : 1;
  }
  return 1;
}

std::size_t FindSeparator(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); at += CharacterLength(text, at)) {
    if (text[at] == '/' || text[at] == '\\') return at;
  }
  return std::string_view::npos;
}

bool EndsInSeparator(std::string_view text) {
  bool separator = false;
  for (std::size_t at = 0; at < text.size(); at += CharacterLength(text, at)) {
    // Only a walk from the start can tell whether the last byte trails a lead byte or stands
    // alone.
    separator = text[at] == '/' || text[at] == '\\';
  }
  return separator;
}

std::size_t FindText(std::string_view text, std::string_view part, std::size_t from) {
  // An empty part matches at `from` itself, as long as it lies within the text or at its end.
  if (part.empty()) return from <= text.size() ? from : std::string_view::npos;
  for (std::size_t at = from; at + part.size() <= text.size(); at += CharacterLength(text, at)) {
    if (text.compare(at, part.size(), part) == 0) return at;
  }
  return std::string_view::npos;
}

}  // namespace platform
