#pragma once

// A person's report at a terminal: long lines folded to its width, each
// continuation indented to where the line's text began.

#include <string>

namespace check {

// The marks around a span that folding never breaks (a path, a command, a
// value to copy); Wrapped takes them out.
inline constexpr char kKeepTogether = '\x02';
inline constexpr char kKeepTogetherEnd = '\x03';

// `text` without those marks.
std::string Unmarked(std::string text);

// The columns the UTF-8 `text` takes on a terminal: two for the wide
// characters of East Asian scripts, one for others.
std::size_t DisplayWidth(const std::string& text);

// `text` (UTF-8 lines) with every line wider than `width` columns folded,
// between words where it has blanks and between characters where it has none
// (Japanese), never inside a marked span: one wider than the line stands on
// a line of its own. A continuation is indented two columns past the line's
// own indentation, its "- " marker included. A width of 0 folds nothing.
std::string Wrapped(const std::string& text, std::size_t width);

}  // namespace check
