/*
 * Tests the message layer on its own: how a locale setting picks the language, which text the
 * string table returns for each id and language, how a version triple fills the %d placeholders,
 * and how an incompatibility text is joined with monitor names. The last fixture wraps a LinuxHost
 * in a TestHost, which keeps each shown box's caption, text, icon and note in call order.
 * Assertions therefore index host_.messages by the order of the Show calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/StringTable.h"
#include "platform/LinuxHost.h"
#include "platform/testing/TestHost.h"

namespace {

using app::Language;

// Only a lowercase "ja" at the very start selects Japanese. Uppercase "JA_JP", a leading space,
// the empty string, C and POSIX all fall back to English.
TEST(LanguageTest, JapaneseOnlyForSettingsThatBeginWithJa) {
  struct Case {
    const char* setting;
    Language language;
  } cases[] = {
      {"ja_JP.UTF-8", Language::kJapanese},
      {"ja_JP.eucJP", Language::kJapanese},
      {"ja", Language::kJapanese},
      {"en_US.UTF-8", Language::kEnglish},
      {"", Language::kEnglish},
      {"C", Language::kEnglish},
      {"POSIX", Language::kEnglish},
      {"JA_JP.UTF-8", Language::kEnglish},
      {"de_DE.UTF-8", Language::kEnglish},
      {" ja_JP", Language::kEnglish},
  };
  for (const Case& c : cases) {
    // The setting is streamed into the failure output so that a failing row names itself.
    EXPECT_EQ(app::LanguageFromSetting(c.setting), c.language) << c.setting;
  }
}

// Ids 103 to 107 hold the texts, and 103 is the same in both languages. 106 and 107 keep three %d
// placeholders and end in a blank line (two CRLFs). The ids just outside that range, 102 and 108,
// give an empty string.
TEST(StringTableTest, HoldsTheTextsInBothLanguages) {
  EXPECT_EQ(app::TableText(103, Language::kEnglish), "LumoraMonitorFileSetting");
  EXPECT_EQ(app::TableText(103, Language::kJapanese), "LumoraMonitorFileSetting");
  EXPECT_EQ(app::TableText(104, Language::kEnglish),
            "Lumora Monitor File has been successfully installed.");
  EXPECT_EQ(app::TableText(104, Language::kJapanese),
            "Lumora モニターファイルのインストールを完了しました。");
  EXPECT_EQ(app::TableText(105, Language::kEnglish), "Failed to install Lumora monitor file.");
  EXPECT_EQ(app::TableText(105, Language::kJapanese),
            "Lumora モニターファイルのインストールに失敗しました。");
  EXPECT_EQ(app::TableText(106, Language::kEnglish),
            "Lumora Ver %d.%d.%d is not compatible with following monitor(s).\r\n\r\n");
  EXPECT_EQ(app::TableText(106, Language::kJapanese),
            "Lumora Ver %d.%d.%d は以下のモニターに対応していません。\r\n\r\n");
  EXPECT_EQ(app::TableText(107, Language::kEnglish),
            "Tessaro Hub Ver %d.%d.%d is not compatible with following monitor(s).\r\n\r\n");
  EXPECT_EQ(app::TableText(107, Language::kJapanese),
            "Tessaro Hub Ver %d.%d.%d は以下のモニターに対応していません。\r\n\r\n");
  EXPECT_EQ(app::TableText(102, Language::kEnglish), "");
  EXPECT_EQ(app::TableText(108, Language::kJapanese), "");
}

// Each %d takes the next of the three numbers in order, and %% becomes one percent sign. Once all
// three numbers are used, a further %d, an unknown %s and a lone trailing % are copied as written.
// INT_MIN and INT_MAX show that the full int range prints without clipping.
TEST(FormatVersionTextTest, PutsTheTripleInPlaceOfThePlaceholders) {
  EXPECT_EQ(app::FormatVersionText("Ver %d.%d.%d x", 8, 2, 1), "Ver 8.2.1 x");
  EXPECT_EQ(app::FormatVersionText("%d.%d.%d", -1, 0, INT_MAX), "-1.0.2147483647");
  EXPECT_EQ(app::FormatVersionText("%d", INT_MIN, 0, 0), "-2147483648");
  EXPECT_EQ(app::FormatVersionText("100%% %d.%d.%d %d %s %", 1, 2, 3), "100% 1.2.3 %d %s %");
  EXPECT_EQ(app::FormatVersionText("", 1, 2, 3), "");
}

// One parameter row: the monitor names, and the text expected after the fixed first sentence and
// its blank line.
struct CompositionCase {
  std::vector<std::string> names;
  std::string expectedTail;
};

// Lets gtest name each row by its expected tail instead of printing the struct's raw bytes.
void PrintTo(const CompositionCase& c, std::ostream* out) { *out << c.expectedTail; }

class IncompatibleMessageTest : public testing::TestWithParam<CompositionCase> {};

TEST_P(IncompatibleMessageTest, ListsTheNamesInOrderAfterAnEmptyLine) {
  const std::string text(app::TableText(106, Language::kEnglish));
  // The names are joined with ", " and the list ends with a period. One name M1 gives "M1.", and
  // {B, A, B} keeps both B entries in their given order.
  EXPECT_EQ(app::ComposeIncompatibleMessage(text, 8, 2, 1, GetParam().names),
            "Lumora Ver 8.2.1 is not compatible with following monitor(s).\r\n\r\n" +
                GetParam().expectedTail);
}

// The last row shows that an empty name still gets its separator: {"", "x y"} gives ", x y.".
INSTANTIATE_TEST_SUITE_P(Names, IncompatibleMessageTest,
                         testing::Values(CompositionCase{{"M1"}, "M1."},
                                         CompositionCase{{"M1", "M2"}, "M1, M2."},
                                         CompositionCase{{"A", "B", "C"}, "A, B, C."},
                                         // Neither sorted nor de-duplicated.
                                         CompositionCase{{"B", "A", "B"}, "B, A, B."},
                                         CompositionCase{{"", "x y"}, ", x y."}));

// With an empty text the version numbers have nothing to fill, so the result is only the joined
// names and the closing period.
TEST(IncompatibleMessageTest, AMissingTextLeavesOnlyTheNames) {
  EXPECT_EQ(app::ComposeIncompatibleMessage("", 8, 2, 1, {"A", "B"}), "A, B.");
}

// real_ is declared before host_, so it is fully built when host_ is constructed from it.
class ShownMessagesTest : public testing::Test {
 protected:
  platform::LinuxHost real_{"", 0};
  platform::TestHost host_{real_};
};

// The final messages carry their icons; the Linux forms' note points to the
// check after a failure, and says so when no product run took place or an
// extract-only run only unpacked.
TEST_F(ShownMessagesTest, FinalMessagesCarryTheirIconsAndNotes) {
  // The second argument is the run's result. 0 gives the success text, an information icon and no
  // note; -1 gives the failure text, an error icon and the see-the-check note.
  app::ShowFinalMessage(host_, 0, true);
  app::ShowFinalMessage(host_, -1, true);
  // Changing host_.language affects only the boxes shown after it, and the caption stays the same
  // in both languages.
  host_.language = "ja_JP.UTF-8";
  app::ShowFinalMessage(host_, 0, true);
  app::ShowFinalMessage(host_, -1, true);
  // false as the third argument marks that no product run took place: the success text stays, and
  // the nothing-installed note is added.
  app::ShowFinalMessage(host_, 0, false);
  // An extract-only run that only unpacked gets its own note instead.
  app::ShowFinalMessage(host_, 0, true, /*onlyUnpacked=*/true);
  ASSERT_EQ(host_.messages.size(), 6u);
  for (const auto& message : host_.messages) EXPECT_EQ(message.caption, "Lumora Monitor File");
  EXPECT_EQ(host_.messages[0].text, "Lumora Monitor File has been successfully installed.");
  EXPECT_EQ(host_.messages[0].icon, platform::MessageIcon::kInformation);
  EXPECT_EQ(host_.messages[0].note, platform::MessageNote::kNone);
  EXPECT_EQ(host_.messages[1].text, "Failed to install Lumora monitor file.");
  EXPECT_EQ(host_.messages[1].icon, platform::MessageIcon::kError);
  EXPECT_EQ(host_.messages[1].note, platform::MessageNote::kSeeTheCheck);
  EXPECT_EQ(host_.messages[2].text, "Lumora モニターファイルのインストールを完了しました。");
  EXPECT_EQ(host_.messages[2].icon, platform::MessageIcon::kInformation);
  EXPECT_EQ(host_.messages[3].text, "Lumora モニターファイルのインストールに失敗しました。");
  EXPECT_EQ(host_.messages[3].icon, platform::MessageIcon::kError);
  EXPECT_EQ(host_.messages[4].text, "Lumora モニターファイルのインストールを完了しました。");
  EXPECT_EQ(host_.messages[4].note, platform::MessageNote::kNothingInstalled);
  EXPECT_EQ(host_.messages[5].note, platform::MessageNote::kOnlyUnpacked);
}

TEST_F(ShownMessagesTest, IncompatibleMessagesUseTheirProductsText) {
  host_.language = "ja";
  // The table id picks the product's text (107 here, 106 below), which the version triple and the
  // names then fill. Both boxes use the information icon.
  app::ShowIncompatibleMessage(host_, 107, 3, 0, 7, {"X1", "X2"});
  // An empty language setting falls back to English, as in the language table above.
  host_.language = "";
  app::ShowIncompatibleMessage(host_, 106, 8, 2, 1, {"M1"});
  ASSERT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(host_.messages[0].caption, "Lumora Monitor File");
  EXPECT_EQ(host_.messages[0].text,
            "Tessaro Hub Ver 3.0.7 は以下のモニターに対応していません。\r\n\r\nX1, X2.");
  EXPECT_EQ(host_.messages[0].icon, platform::MessageIcon::kInformation);
  EXPECT_EQ(host_.messages[1].text,
            "Lumora Ver 8.2.1 is not compatible with following monitor(s).\r\n\r\nM1.");
  EXPECT_EQ(host_.messages[1].icon, platform::MessageIcon::kInformation);
}

}  // namespace
