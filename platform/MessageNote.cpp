#include "platform/MessageNote.h"

#include "platform/Language.h"
#include "platform/TextEncoding.h"

namespace platform {

std::string MessageNoteText(MessageNote note, std::string_view languageSetting, const std::string& recordsFolder) {
  const bool japanese = IsJapaneseSetting(languageSetting);
  switch (note) {
    case MessageNote::kNone:
      return "";
    case MessageNote::kSeeTheCheck:
      return japanese ? "原因を知るには、このフォルダーで lumora-monitor-file-check を実行してください"
                        "（同じスイッチで、実行に sudo を使ったなら sudo で）。"
                      : "To learn why, run lumora-monitor-file-check in this folder (with the same switches, "
                        "and with sudo if the run had it).";
    case MessageNote::kNothingInstalled: {
      const std::string folder = NarrowToUtf8(recordsFolder);
      return japanese ? "製品レコード (" + folder +
                            ") にホスト製品が見つかりませんでした。何もインストールしていません。"
                      : "No host product was found in the product records (" + folder +
                            "): nothing was installed.";
    }
  }
  return "";
}

}  // namespace platform
