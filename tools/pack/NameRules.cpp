/*
 * Decides whether a name may go into a package. CheckName runs its tests in a fixed order and
 * returns the first refusal, with a code and a reason; a name that passes them all gets nullopt.
 * Lengths are measured on the longest of the name's narrow forms, since another character set may
 * need more bytes than UTF-8. CheckEntryName bounds an archive entry name the same way.
 * CaseFoldKey lowers names the way exFAT folds case, for NameClashes to compare.
 */
#include "tools/pack/NameRules.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/TextEncoding.h"
#include "tools/pack/NarrowForms.h"

namespace pack {
namespace {

// The byte 0x5C gives "0x5C"; the buffer of 8 holds the four characters and the null.
std::string ByteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The first control character of the C0 or C1 range, or npos.
std::size_t FindControl(std::string_view name) {
  for (std::size_t at = 0; at < name.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(name[at]);
    // C0 is every byte below 0x20, plus DEL (0x7F).
    if (byte < 0x20 || byte == 0x7F) return at;
    // U+0080 to U+009F in UTF-8.
    if (byte == 0xC2 && at + 1 < name.size() && static_cast<unsigned char>(name[at + 1]) <= 0x9F)
      return at;
  }
  return std::string_view::npos;
}

// A lead byte of a two-byte character in Shift_JIS, Big5 or GBK.
bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The length of the UTF-8 character that begins with `lead`.
std::size_t Utf8Length(unsigned char lead) {
  // A lead byte 110xxxxx starts 2 bytes, 1110xxxx 3, and 11110xxx 4. Anything else, ASCII or a
  // stray byte, counts as 1, so 0xE3 gives 3.
  return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

// A character of `name` (UTF-8) that some legacy character set writes as a
// separator byte on its own (the yen sign as 0x5C under Shift_JIS and
// EUC-JP), and that set; nullopt where there is none.
std::optional<std::pair<std::string, const char*>> FindSeparatorInLocale(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    // A character cut short at the end of the name is limited to the bytes that remain.
    const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(name[at])), name.size() - at);
    const std::string_view character = name.substr(at, length);
    at += length;
    // Only characters of two or more bytes are looked up in the legacy sets.
    if (length == 1) continue;
    for (const NarrowForm& form : NarrowForms(character)) {
      if (form.bytes == "\\" || form.bytes == "/") return std::make_pair(std::string(character), form.characterSet);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<NameRefusal> CheckName(std::string_view name) {
  // The backslash test comes first, and the UTF-8 test before the rest, because the later tests
  // decode the name as UTF-8.
  if (name.find('\\') != std::string_view::npos) {
    return NameRefusal{"name-backslash", "holds a \\, which the tool takes for a folder separator"};
  }
  if (!platform::ConvertsFrom(name, "UTF-8")) {
    // For a name that is not UTF-8, its last byte chooses the reason: a name ending in 0x81 gets
    // the lead-byte refusal.
    const unsigned char last = name.empty() ? 0 : static_cast<unsigned char>(name.back());
    if (IsLeadByte(last)) {
      return NameRefusal{
          "name-ends-in-lead-byte",
          "is not UTF-8 and ends in the byte " + ByteText(last) +
              ", which begins a two-byte character under Shift_JIS, Big5 and GBK: there the "
              "separator after it would be read as part of that character; rename it in UTF-8"};
    }
    return NameRefusal{
        "name-not-utf8",
        "is not UTF-8, so under another locale its bytes would stand for other characters; "
        "rename it in UTF-8"};
  }
  const std::size_t control = FindControl(name);
  if (control != std::string_view::npos) {
    return NameRefusal{"name-control-character",
                       "holds a control character (" +
                           ByteText(static_cast<unsigned char>(name[control])) +
                           "), which FAT and exFAT stores refuse and messages cannot show"};
  }
  if (const auto separator = FindSeparatorInLocale(name)) {
    return NameRefusal{"name-separator-in-locale",
                       "holds the character " + separator->first + ", which " + separator->second +
                           " writes as a folder separator: under that locale the tool would split the name there"};
  }
  // A name such as "notes." or "notes " would lose its last character on FAT.
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return NameRefusal{"name-refused-by-fat",
                       "ends in a dot or a blank, which a store on FAT or exFAT drops: it would become another "
                       "name there"};
  }
  const std::size_t forbidden = name.find_first_of("\"*:<>?|");
  if (forbidden != std::string_view::npos) {
    return NameRefusal{"name-refused-by-fat", std::string("holds the character ") +
                                                  name[forbidden] +
                                                  ", which a store on FAT or exFAT cannot hold"};
  }
  // The longest form decides, so a name within the bound in UTF-8 can still be refused when
  // another set writes it longer.
  const NarrowForm longest = LongestNarrowForm(name);
  if (longest.bytes.size() > kMaxNameBytes) {
    return NameRefusal{"name-too-long", "takes " + std::to_string(longest.bytes.size()) +
                                            " bytes in " + longest.characterSet +
                                            ", more than the " + std::to_string(kMaxNameBytes) +
                                            " a file name may have"};
  }
  return std::nullopt;
}

std::optional<NameRefusal> CheckEntryName(std::string_view entryName) {
  const NarrowForm longest = LongestNarrowForm(entryName);
  if (longest.bytes.size() <= kMaxEntryNameBytes) return std::nullopt;
  return NameRefusal{"entry-name-too-long",
                     "takes " + std::to_string(longest.bytes.size()) + " bytes in " +
                         longest.characterSet +
                         " as the name of its archive entry, but the tool reads at most " +
                         std::to_string(kMaxEntryNameBytes) + ": shorten the names on its way"};
}

std::string CaseFoldKey(std::string_view name) {
  // Letters beyond ASCII too (exFAT folds the case of every letter): each
  // UTF-8 character lowered as the C.UTF-8 locale lowers it.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string key;
  for (std::size_t at = 0; at < name.size();) {
    const unsigned char lead = static_cast<unsigned char>(name[at]);
    const std::size_t length = std::min(Utf8Length(lead), name.size() - at);
    // The lead byte keeps its payload bits, masked by 0x7F >> length: 0x1F for 2 bytes, 0x0F for
    // 3, 0x07 for 4. Then six bits are added from each byte that follows.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(name[at + i]) & 0x3F);
    const char32_t lowered = utf8 != static_cast<locale_t>(nullptr)
                                 ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(code), utf8))
                                 : (code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code);
    // Characters that do not change are copied as they stand. A single byte is replaced by its
    // lowered value.
    if (lowered == code || length == 1) {
      key.append(name.substr(at, length));
      if (length == 1) key.back() = static_cast<char>(lowered);
    } else if (lowered < 0x800) {
      key += static_cast<char>(0xC0 | (lowered >> 6));
      key += static_cast<char>(0x80 | (lowered & 0x3F));
    } else if (lowered < 0x10000) {
      key += static_cast<char>(0xE0 | (lowered >> 12));
      key += static_cast<char>(0x80 | ((lowered >> 6) & 0x3F));
      key += static_cast<char>(0x80 | (lowered & 0x3F));
    } else {
      key += static_cast<char>(0xF0 | (lowered >> 18));
      key += static_cast<char>(0x80 | ((lowered >> 12) & 0x3F));
      key += static_cast<char>(0x80 | ((lowered >> 6) & 0x3F));
      key += static_cast<char>(0x80 | (lowered & 0x3F));
    }
    at += length;
  }
  return key;
}

}  // namespace pack
