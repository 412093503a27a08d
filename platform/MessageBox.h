#pragma once

#include <string>

#include "platform/Host.h"

namespace platform {

// Shows a modal message box: a desktop dialog where one can be shown, else
// the terminal form on standard error. `note` (UTF-8, "" for none) follows
// the text: as a paragraph of its own in the dialog, as a line after the box
// on the terminal.
void ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon icon, const std::string& note);

}  // namespace platform
