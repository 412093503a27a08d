#include "platform/TerminalMessage.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/Language.h"
#include "platform/MessageText.h"
#include "platform/TextEncoding.h"

namespace platform {

void WriteToStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to show it; the tool goes on
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

namespace {

// Reads standard input up to and including the next line feed, or to its end.
void WaitForEnter() {
  char c = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') return;
  }
}

// Whether a box was written before in this process: boxes in a row are
// separated by a blank line.
bool boxWritten = false;

}  // namespace

std::string_view EnterPrompt(std::string_view languageSetting) {
  return IsJapaneseSetting(languageSetting) ? "続行するには Enter キーを押してください。"
                                            : "Press Enter to continue.";
}

void ShowTerminalMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                         const std::string& note) {
  if (boxWritten) WriteToStandardError("\n");
  boxWritten = true;
  WriteToStandardError(
      Utf8ToNarrow(TerminalMessageText(NarrowToUtf8(caption), NarrowToUtf8(text), icon)));
  if (!note.empty()) WriteToStandardError(Utf8ToNarrow(note + "\n"));
  // Only a person at a terminal sees the box and can answer; with standard
  // error going elsewhere nobody would know what the tool waits for.
  if (isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1) {
    WriteToStandardError(Utf8ToNarrow(EnterPrompt(LanguageSettingOfEnvironment())));
    WaitForEnter();
  }
}

}  // namespace platform
