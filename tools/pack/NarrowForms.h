#pragma once

// A UTF-8 name as the tool sees it under the locales it may run under:
// converted to the locale's character set as the tool converts it (a
// character the set cannot hold becomes "?").

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

// The character sets of the legacy locales in which a name can take more
// bytes than in UTF-8: the Japanese, Chinese and Korean ones.
inline constexpr const char* kLegacyCharacterSets[] = {
    "SHIFT_JIS", "EUC-JP", "BIG5", "BIG5-HKSCS", "GBK", "GB18030", "GB2312", "EUC-KR", "EUC-TW"};

struct NarrowForm {
  const char* characterSet;
  std::string bytes;
};

// `utf8` in UTF-8 (first) and in each of kLegacyCharacterSets the system
// can convert to.
std::vector<NarrowForm> NarrowForms(std::string_view utf8);

// The longest of the forms.
NarrowForm LongestNarrowForm(std::string_view utf8);

}  // namespace pack
