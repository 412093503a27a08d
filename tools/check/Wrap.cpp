/*
 * Folds report text to a terminal's width. Wrapped cuts the text into lines, hands any line wider
 * than the width to FoldLine and strips the keep-together marks from the rest. FoldLine walks the
 * characters that Characters splits out, measures each with Width, and breaks at the last blank
 * outside a marked span, else between characters. DisplayWidth uses the same split and widths, so
 * colour sequences and marks take no columns.
 */
#include "tools/check/Wrap.h"

#include <vector>

namespace check {
namespace {

// The UTF-8 characters of `text`, each as its bytes; a colour sequence
// ("\x1b[...m") counts as one character of no width.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    // A colour sequence with no closing 'm' is not grouped and is split byte by byte below.
    if (text.compare(i, 2, "\x1b[") == 0) {
      const std::size_t end = text.find('m', i);
      if (end != std::string::npos) {
        characters.push_back(text.substr(i, end - i + 1));
        i = end + 1;
        continue;
      }
    }
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xC3 gives 2, 0xE3 gives 3, 0xF0 gives 4; a continuation
    // byte or invalid lead stands alone as one byte.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short at the end of the text is taken one byte at a time.
    if (i + length > text.size()) length = 1;
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

char32_t CodePoint(const std::string& character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
  switch (character.size()) {
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default: return byte(0);
  }
}

bool IsMark(const std::string& character) {
  return character.size() == 1 && (character[0] == kKeepTogether || character[0] == kKeepTogetherEnd);
}

std::size_t Width(const std::string& character) {
  if (character.starts_with("\x1b[") || IsMark(character)) return 0;
  const char32_t c = CodePoint(character);
  // Code points in these ranges take two columns; every other takes one.
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

void FoldLine(const std::string& line, std::size_t width, std::string& out) {
  std::size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) indent = 0;
  // For "  - text" the indent is 2, so continuations start with 4 blanks, under the text after "-
  // ".
  const std::string continuation(indent + 2, ' ');
  std::string current;
  std::size_t columns = 0;
  std::size_t lastBlank = std::string::npos;  // a blank in `current` past its indentation, outside marks
  bool together = false;                      // inside a marked span
  for (const std::string& character : Characters(line)) {
    if (IsMark(character)) {
      together = character[0] == kKeepTogether;
      continue;
    }
    const std::size_t w = Width(character);
    // Within a marked span only a blank before it may break the line.
    if (together && lastBlank == std::string::npos && columns + w > width) {
      current += character;
      columns += w;
      continue;
    }
    // Requiring more than the continuation's columns stops a line that holds only its indentation
    // from being broken again into empty lines.
    if (columns + w > width && columns > continuation.size()) {
      // A blank at the break point is dropped instead of starting the continuation.
      if (character == " " && !together) {
        out += current + "\n";
        current = continuation;
        columns = continuation.size();
        lastBlank = std::string::npos;
        continue;
      }
      // Between words where the line has blanks, else between characters.
      std::string rest;
      // For "a bc" at width 3, adding "c" overflows, so "bc" moves to the next line after the
      // indentation.
      if (lastBlank != std::string::npos) {
        rest = current.substr(lastBlank + 1);
        current.erase(lastBlank);
      }
      out += current + "\n";
      current = continuation + rest;
      // Recounted, since the moved words can hold wide characters.
      columns = DisplayWidth(current);
      lastBlank = std::string::npos;
    }
    // Blanks within the indentation and its "- " marker never become break points.
    if (character == " " && !together && current.size() > indent + 2) lastBlank = current.size();
    current += character;
    columns += w;
  }
  out += current + "\n";
}

}  // namespace

std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  for (const std::string& character : Characters(text)) width += Width(character);
  return width;
}

std::string Unmarked(std::string text) {
  std::erase_if(text, [](char c) { return c == kKeepTogether || c == kKeepTogetherEnd; });
  return text;
}

std::string Wrapped(const std::string& text, std::size_t width) {
  // Width 0 (not a terminal) folds nothing, but the marks still go.
  if (width == 0) return Unmarked(text);
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (DisplayWidth(line) > width) {
      FoldLine(line, width, out);
    } else {
      out += Unmarked(line) + "\n";
    }
    // Every line comes out ending in "\n"; a trailing newline in the input adds no empty line.
    start = end + 1;
  }
  return out;
}

}  // namespace check
