/*
 * Builds the text of the tool's message boxes and shows them through the host. FormatVersionText
 * fills a version into a table text, ComposeIncompatibleMessage adds the model names, and the Show
 * functions pass the result, with the caption, an icon and a note, to host.ShowMessage.
 */
#include "app/Messages.h"

#include "app/StringTable.h"

namespace app {

std::string FormatVersionText(std::string_view text, int major, int minor, int build) {
  const int numbers[] = {major, minor, build};
  std::size_t used = 0;
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' at the end, a '%' before anything but 'd' or '%', and a '%d' past the third all stay
    // as written: "Ver %d.%d.%d" with 2, 1, 0 gives "Ver 2.1.0".
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (text[i + 1] == 'd' && used < 3) {
        out += std::to_string(numbers[used++]);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ComposeIncompatibleMessage(std::string_view text, int major, int minor, int build,
                                       const std::vector<std::string>& names) {
  std::string message = FormatVersionText(text, major, minor, build);
  for (std::size_t i = 0; i < names.size(); ++i) {
    message += names[i];
    // Names {"A", "B"} give "A, B."; with no names the formatted text stands without a closing
    // period.
    message += i + 1 < names.size() ? ", " : ".";
  }
  return message;
}

void ShowIncompatibleMessage(platform::Host& host, int textId, int major, int minor, int build,
                             const std::vector<std::string>& names) {
  host.ShowMessage(std::string(kMessageCaption),
                   ComposeIncompatibleMessage(LoadText(host, textId), major, minor, build, names),
                   platform::MessageIcon::kInformation, platform::MessageNote::kNone);
}

void ShowFinalMessage(platform::Host& host, int result, bool anyRun, bool onlyUnpacked) {
  if (result == 0) {
    // With no product run, the nothing-installed note wins over the unpacked-only one.
    const platform::MessageNote note = !anyRun       ? platform::MessageNote::kNothingInstalled
                                       : onlyUnpacked ? platform::MessageNote::kOnlyUnpacked
                                                      : platform::MessageNote::kNone;
    host.ShowMessage(std::string(kMessageCaption), LoadText(host, kSuccessText), platform::MessageIcon::kInformation,
                     note);
  } else {
    host.ShowMessage(std::string(kMessageCaption), LoadText(host, kFailureText), platform::MessageIcon::kError,
                     platform::MessageNote::kSeeTheCheck);
  }
}

}  // namespace app
