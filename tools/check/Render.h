#pragma once

// A check's report as text for a person and as one JSON document for a
// script. Both in UTF-8; the text in the user's language.

#include <string>
#include <vector>

#include "tools/check/Report.h"

namespace check {

struct RenderSettings {
  std::string packageFolder;
  std::vector<std::string> switches;  // as given: "/ec", "/ep"
  bool colour = false;
  std::size_t width = 0;  // of the terminal the text goes to; 0 for none (no folding)
};

// The exit status the tool would end with: 0 or 255 (1 where it could not
// start).
int ToolExitStatus(const Report& report);

std::string RenderText(const Report& report, const RenderSettings& settings);
std::string RenderJson(const Report& report, const RenderSettings& settings);

}  // namespace check
