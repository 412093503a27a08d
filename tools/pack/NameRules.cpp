#include "tools/pack/NameRules.h"

#include <cstdio>

#include "platform/TextEncoding.h"
#include "tools/pack/NarrowForms.h"

namespace pack {
namespace {

std::string ByteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The first control character of the C0 or C1 range, or npos.
std::size_t FindControl(std::string_view name) {
  for (std::size_t at = 0; at < name.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7F) return at;
    // U+0080 to U+009F in UTF-8.
    if (byte == 0xC2 && at + 1 < name.size() && static_cast<unsigned char>(name[at + 1]) <= 0x9F)
      return at;
  }
  return std::string_view::npos;
}

// A lead byte of a two-byte character in Shift_JIS, Big5 or GBK.
bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace

std::optional<NameRefusal> CheckName(std::string_view name) {
  if (name.find('\\') != std::string_view::npos) {
    return NameRefusal{"name-backslash", "holds a \\, which the tool takes for a folder separator"};
  }
  if (!platform::ConvertsFrom(name, "UTF-8")) {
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
  const std::size_t forbidden = name.find_first_of("\"*:<>?|");
  if (forbidden != std::string_view::npos) {
    return NameRefusal{"name-refused-by-fat", std::string("holds the character ") +
                                                  name[forbidden] +
                                                  ", which a store on FAT or exFAT cannot hold"};
  }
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
  std::string key(name);
  for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return key;
}

}  // namespace pack
