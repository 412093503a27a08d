#pragma once

// The check's texts: the sentence for each kind of report line and what to
// do about a problem, and the report's fixed words. English originals,
// translated through the program's gettext catalogue (po/ja.po) into the
// user's language; all in UTF-8.

#include <string>
#include <vector>

#include "tools/check/Report.h"

namespace check {

inline constexpr const char* kTextDomain = "lumora-monitor-file-check";

// The translation of an English original (itself where there is none).
std::string Translated(const char* english);

// The sentence a line stands for, with its object and figures filled in.
std::string LineText(const Line& line);
// What to do about it; "" where there is nothing to do.
std::string LineRemedy(const Line& line);

// Every English original the report uses, for the test that holds the
// catalogue complete.
std::vector<std::string> AllTexts();

}  // namespace check
