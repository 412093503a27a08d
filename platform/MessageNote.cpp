/*
 * Maps each MessageNote to a fixed English or Japanese text, picked by whether the language
 * setting counts as Japanese; every text is UTF-8, and kNone gives an empty string.
 */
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
    // Only this note names a folder: the narrow records path is converted to UTF-8 so that it
    // joins the UTF-8 text.
    case MessageNote::kNothingInstalled: {
      const std::string folder = NarrowToUtf8(recordsFolder);
      return japanese ? "製品レコード (" + folder +
                            ") にホスト製品が見つかりませんでした。何もインストールしていません。"
                            "このフォルダーで lumora-monitor-file-check を実行すると、見つかったものが分かります。"
                      : "No host product was found in the product records (" + folder +
                            "): nothing was installed. lumora-monitor-file-check in this folder tells what it "
                            "found.";
    }
    case MessageNote::kOnlyUnpacked:
      return japanese ? "展開だけを行いました。何もインストールしておらず、ステージング フォルダーはこのフォルダーに残っています。"
                        "次の実行の前に削除してください。同じスイッチで lumora-monitor-file-check を実行すると、"
                        "展開したものが分かります。"
                      : "Only unpacking took place: nothing was installed, and the staging folders stay in this "
                        "folder; remove them before the next run. lumora-monitor-file-check with the same switch "
                        "tells what was unpacked.";
  }
  // Reached only for a value that is none of the listed enumerators, which then gets no note, as
  // kNone does.
  return "";
}

}  // namespace platform
