/*
 * Tries a zenity dialog when a desktop session is available, and otherwise, or when that call
 * returns false, shows the terminal form.
 */
#include "platform/MessageBox.h"

#include "platform/MessageText.h"
#include "platform/TerminalMessage.h"
#include "platform/TextEncoding.h"
#include "platform/ZenityDialog.h"

namespace platform {

void ShowMessageBox(const std::string& caption, const std::string& text, MessageIcon icon, const std::string& note) {
  // The dialog takes UTF-8: the narrow text is converted, the note is already UTF-8.
  const std::string dialogText = note.empty() ? NarrowToUtf8(text) : NarrowToUtf8(text) + "\n\n" + note;
  if (DesktopSessionAvailable() && RunZenityDialog(ZenityArguments(NarrowToUtf8(caption), dialogText, icon))) {
    return;
  }
  ShowTerminalMessage(caption, text, icon, note);
}

}  // namespace platform
