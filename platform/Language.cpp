#include "platform/Language.h"

#include <locale.h>

#include <cstdlib>

namespace platform {

std::string LanguageSettingOfEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

bool IsJapaneseSetting(std::string_view setting) { return setting.starts_with("ja"); }

std::string Utf8VariantOf(std::string_view locale) {
  if (locale.empty() || locale == "C" || locale == "POSIX") return "C.UTF-8";
  const std::size_t at = locale.find('@');
  const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at);
  std::string_view name = locale.substr(0, at);
  name = name.substr(0, name.find('.'));
  if (name.empty() || name == "C" || name == "POSIX") return "C.UTF-8";
  std::string variant(name);
  variant.append(".UTF-8");
  variant.append(modifier);
  return variant;
}

std::string Utf8LocaleForDialogs() {
  const std::string variant = Utf8VariantOf(LanguageSettingOfEnvironment());
  const locale_t found = newlocale(LC_ALL_MASK, variant.c_str(), static_cast<locale_t>(0));
  if (found == static_cast<locale_t>(0)) return "C.UTF-8";
  freelocale(found);
  return variant;
}

}  // namespace platform
