#pragma once

// A person's report at a terminal: long lines folded to its width, each
// continuation indented to where the line's text began.

#include <string>

namespace check {

// The columns the UTF-8 `text` takes on a terminal: two for the wide
// characters of East Asian scripts, one for others.
std::size_t DisplayWidth(const std::string& text);

// `text` (UTF-8 lines) with every line wider than `width` columns folded,
// between words where it has blanks and between characters where it has none
// (Japanese). A continuation is indented two columns past the line's own
// indentation, its "- " marker included. A width of 0 folds nothing.
std::string Wrapped(const std::string& text, std::size_t width);

}  // namespace check
