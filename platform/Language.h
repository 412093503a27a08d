#pragma once

// The user's language setting: which one the messages follow, and the UTF-8
// locale a dialog program is started under.

#include <string>
#include <string_view>

namespace platform {

// The first non-empty of LC_ALL, LC_MESSAGES and LANG, or "".
std::string LanguageSettingOfEnvironment();

// A setting that begins with "ja" selects Japanese; anything else English.
bool IsJapaneseSetting(std::string_view setting);

// The UTF-8 variant of a locale name: "ja_JP.EUC-JP" and "ja_JP" give
// "ja_JP.UTF-8", "de_DE@euro" gives "de_DE.UTF-8@euro"; "", "C" and "POSIX"
// give "C.UTF-8".
std::string Utf8VariantOf(std::string_view locale);

// The UTF-8 variant of the user's language setting where the system has that
// locale, else C.UTF-8: a dialog program started under it takes UTF-8 text
// whatever the user's own character set.
std::string Utf8LocaleForDialogs();

}  // namespace platform
