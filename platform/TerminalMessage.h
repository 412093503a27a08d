#pragma once

#include <string>
#include <string_view>

#include "platform/Host.h"

namespace platform {

// The terminal form of a message box (see MessageText.h for its text),
// written to standard error in the narrow character set, after a blank line
// when a box was written before, and followed by `note` (UTF-8; "" for none)
// on a line of its own. When standard input and standard error are both
// terminals it then prompts and waits for Enter; otherwise it returns at
// once.
void ShowTerminalMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                         const std::string& note);

// Writes bytes to standard error as they are; a failed write is let go.
void WriteToStandardError(std::string_view text);

// The prompt for Enter, in UTF-8, in the language the setting selects.
std::string_view EnterPrompt(std::string_view languageSetting);

}  // namespace platform
