// Which names a package may carry: the ones every locale's character set and
// every store's file system can serve.

#include <gtest/gtest.h>

#include "tools/pack/NameClashes.h"
#include "tools/pack/NameRules.h"

namespace pack {
namespace {

struct NameCase {
  std::string name;
  std::string text;
  std::string code;  // "" for a name that passes
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

std::string Repeated(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

class NameRulesTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameRulesTest, ServesOrRefusesTheName) {
  const std::optional<NameRefusal> refusal = CheckName(GetParam().text);
  EXPECT_EQ(refusal ? refusal->code : "", GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameRulesTest,
    testing::Values(NameCase{"Plain", "HQ270P", ""}, NameCase{"Dots", ".hidden.file.xml", ""},
                    NameCase{"Utf8", "Mod\xC3\xA8le \xC3\x9C", ""},
                    // Complete characters: the tool converts them, and
                    // Shift_JIS ends "表" in the byte of "\" within it.
                    NameCase{"JapaneseEndingInItsBackslashByte", "HQ\xE8\xA1\xA8", ""},
                    NameCase{"Backslash", "a\\b", "name-backslash"},
                    NameCase{"LeadByteAtTheEnd", "ab\x95", "name-ends-in-lead-byte"},
                    NameCase{"LegacyBytesInside",
                             "a\x95\x5C"
                             "b",
                             "name-backslash"},
                    NameCase{"Latin1", "Mod\xE8le", "name-not-utf8"},
                    NameCase{"CutUtf8", "Mod\xC3", "name-ends-in-lead-byte"},
                    NameCase{"Tab", "a\tb", "name-control-character"},
                    NameCase{"Delete", "a\x7F", "name-control-character"},
                    NameCase{"C1Control", "a\xC2\x9F", "name-control-character"},
                    NameCase{"NoBreakSpace",
                             "a\xC2\xA0"
                             "b",
                             ""},
                    // The yen sign: Shift_JIS and EUC-JP write it as 0x5C.
                    NameCase{"YenSign", "a\xC2\xA5" "b", "name-separator-in-locale"},
                    NameCase{"TrailingDot", "CAP.xml.", "name-refused-by-fat"},
                    NameCase{"TrailingBlank", "M1 ", "name-refused-by-fat"},
                    NameCase{"Colon", "a:b", "name-refused-by-fat"},
                    NameCase{"Asterisk", "a*", "name-refused-by-fat"},
                    NameCase{"Quote", "\"a\"", "name-refused-by-fat"},
                    NameCase{"LongestAscii", std::string(255, 'a'), ""},
                    NameCase{"TooLongAscii", std::string(256, 'a'), "name-too-long"},
                    // 200 bytes in UTF-8, 400 in GB18030.
                    NameCase{"LongerInGb18030", Repeated("\xC3\xA4", 100), "name-too-long"},
                    // 255 bytes in UTF-8, 170 in Shift_JIS.
                    NameCase{"ShorterInShiftJis", Repeated("\xE8\xA1\xA8", 85), ""}),
    [](const auto& info) { return info.param.name; });

TEST(EntryNameRules, HoldsTheWholeNameToTheToolsBuffer) {
  EXPECT_FALSE(CheckEntryName("A/" + std::string(257, 'x')).has_value());
  EXPECT_EQ(CheckEntryName("A/" + std::string(258, 'x'))->code, "entry-name-too-long");
  // 258 bytes in UTF-8, more in EUC-JP, where "ä" takes three.
  EXPECT_EQ(CheckEntryName("A/" + Repeated("\xC3\xA4", 128))->code, "entry-name-too-long");
}

TEST(NameClashes, FindsNamesThatAreOneFileInAStoreOrUnderALocale) {
  NameClashes names;
  EXPECT_FALSE(names.Add("CAP.xml").has_value());
  EXPECT_FALSE(names.Add("CALDEF.xml").has_value());
  EXPECT_EQ(names.Add("cap.XML")->other, "CAP.xml");
  EXPECT_EQ(names.Add("CAP.xml")->characterSet, "UTF-8");
  // Shift_JIS holds neither, and both become "?".
  EXPECT_FALSE(names.Add("\xC3\x84").has_value());
  const std::optional<NameClash> clash = names.Add("\xC3\x96");
  ASSERT_TRUE(clash.has_value());
  EXPECT_EQ(clash->other, "\xC3\x84");
  EXPECT_NE(clash->characterSet, "UTF-8");
  // Japanese names that Shift_JIS holds apart stay apart.
  EXPECT_FALSE(names.Add("\xE8\xA1\xA8").has_value());
  EXPECT_FALSE(names.Add("\xE7\xA4\xBA").has_value());
}

// exFAT folds the case of letters beyond ASCII as well.
TEST(CaseFoldKeyTest, FoldsTheCaseOfLettersBeyondAscii) {
  EXPECT_EQ(CaseFoldKey("\xCE\xA3" "1"), CaseFoldKey("\xCF\x83" "1"));  // Sigma, sigma
  EXPECT_EQ(CaseFoldKey("\xD0\x94"), CaseFoldKey("\xD0\xB4"));           // De, de
  EXPECT_EQ(CaseFoldKey("HQ270P"), CaseFoldKey("hq270p"));
  EXPECT_NE(CaseFoldKey("a"), CaseFoldKey("b"));
}

}  // namespace
}  // namespace pack
