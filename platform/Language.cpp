#include "platform/Language.h"

#include <clocale>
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
  // Whether the system has the locale: setting it for a moment in a category
  // the tool does not use (newlocale would tell as well, but keeps memory
  // when LOCPATH is set).
  const char* current = std::setlocale(LC_MESSAGES, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  const bool found = std::setlocale(LC_MESSAGES, variant.c_str()) != nullptr;
  std::setlocale(LC_MESSAGES, saved.c_str());
  return found ? variant : "C.UTF-8";
}

}  // namespace platform
