/*
 * Checks that each text check::AllTexts lists comes back changed from check::Translated under a
 * Japanese language setting, then restores LANGUAGE and the message locale.
 */
#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "tools/check/Texts.h"

namespace {

// Every text of the report has its Japanese translation in the catalogue.
TEST(CheckTexts, TheJapaneseCatalogueTranslatesEveryText) {
  bindtextdomain(check::kTextDomain, LMFS_CHECK_LOCALE);
  bind_textdomain_codeset(check::kTextDomain, "UTF-8");
  // Saved, along with whether it was set at all, so that the environment is restored for the tests
  // that follow.
  const char* saved = std::getenv("LANGUAGE");
  const std::string savedLanguage = saved != nullptr ? saved : "";
  setenv("LANGUAGE", "ja", 1);
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  for (const std::string& text : check::AllTexts()) {
    EXPECT_NE(check::Translated(text.c_str()), text) << "not translated: " << text;
  }
  std::setlocale(LC_MESSAGES, "C");
  if (saved != nullptr) {
    setenv("LANGUAGE", savedLanguage.c_str(), 1);
  } else {
    unsetenv("LANGUAGE");
  }
}

}  // namespace
