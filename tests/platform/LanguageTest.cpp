/*
 * Checks how locale settings map to their UTF-8 name, keeping language, territory and an @
 * modifier while the charset is replaced, with empty, C and POSIX all giving C.UTF-8; also checks
 * that a setting starting with ja counts as Japanese.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Language.h"

namespace {

TEST(LanguageTest, Utf8VariantKeepsLanguageTerritoryAndModifier) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ja_JP.EUC-JP", "ja_JP.UTF-8"}, {"ja_JP.SJIS", "ja_JP.UTF-8"},  {"ja_JP", "ja_JP.UTF-8"},
      {"ja_JP.UTF-8", "ja_JP.UTF-8"},  {"de_DE@euro", "de_DE.UTF-8@euro"}, {"ja", "ja.UTF-8"},
      {"", "C.UTF-8"},                 {"C", "C.UTF-8"},               {"POSIX", "C.UTF-8"},
      {"C.UTF-8", "C.UTF-8"},
  };
  // Each failure prints its input locale, so the broken case is named.
  for (const auto& [locale, variant] : cases) EXPECT_EQ(platform::Utf8VariantOf(locale), variant) << locale;
}

TEST(LanguageTest, JapaneseIsSelectedByTheSettingsPrefix) {
  EXPECT_TRUE(platform::IsJapaneseSetting("ja_JP.EUC-JP"));
  EXPECT_TRUE(platform::IsJapaneseSetting("ja"));
  EXPECT_FALSE(platform::IsJapaneseSetting("C.UTF-8"));
  EXPECT_FALSE(platform::IsJapaneseSetting(""));
}

}  // namespace
