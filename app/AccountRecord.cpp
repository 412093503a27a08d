/*
 * Turns an AccountRecord into one bounded line of key="value" pairs and reads such a line back.
 * FormatRecord writes each field through AppendPair, which cuts the value with Bounded and then
 * escapes it with EscapeValue. EscapeValue relies on SequenceLength to tell which bytes form
 * acceptable UTF-8, and writes every other byte with AppendHex. ParsePairs undoes those escapes
 * pair by pair, and ParseRecord maps the pairs onto the record's fields.
 */
#include "app/AccountRecord.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace app {
namespace {

// The length of the UTF-8 sequence at `at`, 0 where none begins there.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // Every ASCII byte, controls included, counts as a one-byte sequence; EscapeValue escapes the
  // controls itself.
  if (lead < 0x80) return 1;
  // Lead bytes C0 and C1 are left out because they could only start overlong two-byte forms, and
  // F5 and above would lie beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is invalid rather than read past the end.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // For C3 A9 the lead gives 0x03 and the follower 0x29, so the code is (0x03 << 6) | 0x29 =
    // 0xE9, which is at least lowest[2] = 0x80, and 2 is returned.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no UTF-8.
  const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < lowest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  // C1 controls and the line and paragraph separators break lines for
  // some readers: escaped like the C0 controls.
  if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029) return 0;
  return length;
}

void AppendHex(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out.append("\\x");
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0F]);
}

// `value`, cut to kValueLimit bytes at a character's end.
std::string_view Bounded(std::string_view value, bool& cut) {
  cut = value.size() > kValueLimit;
  if (!cut) return value;
  // Three bytes are kept back for the "..." that AppendPair adds, and stepping back over
  // continuation bytes drops a character split at the cut: with a two-byte character at 396 and
  // 397, end falls back to 396 and bytes 0 to 395 are kept. The bound counts raw bytes, before
  // escaping.
  std::size_t end = kValueLimit - 3;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return value.substr(0, end);
}

void AppendPair(std::string& out, std::string_view key, std::string_view value) {
  bool cut = false;
  const std::string_view bounded = Bounded(value, cut);
  // The separator goes only between pairs, so a model's triple built in its own string starts
  // without a space.
  if (!out.empty()) out.push_back(' ');
  out.append(key).append("=\"").append(EscapeValue(bounded));
  if (cut) out.append("...");
  out.push_back('"');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    const unsigned char byte = static_cast<unsigned char>(value[i]);
    // Quote and backslash are checked before SequenceLength because they are valid one-byte
    // sequences that would otherwise be copied as they stand.
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(value, i);
    // An invalid sequence is escaped one byte at a time and scanning resumes at the next byte, so
    // U+0085 (C2 85) becomes \xc2\x85, and a tab becomes \x09.
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      AppendHex(out, byte);
      ++i;
      continue;
    }
    out.append(value.substr(i, length));
    i += length;
  }
  return out;
}

std::string FormatRecord(const AccountRecord& record) {
  std::string out;
  AppendPair(out, "outcome", record.failed ? "failed" : "installed");
  AppendPair(out, "product", record.product);
  AppendPair(out, "package", record.package);
  AppendPair(out, "store", record.store);
  AppendPair(out, "user", record.user);
  if (!record.sudoUser.empty()) AppendPair(out, "sudo_user", record.sudoUser);
  if (record.failed) {
    AppendPair(out, "step", record.step);
    AppendPair(out, "code", record.code);
    AppendPair(out, "object", record.object);
    AppendPair(out, "reason", record.reason);
  }
  // Room for the count of the models left out, which closes the record.
  constexpr std::size_t kCountRoom = sizeof " more_models=\"100000\"";
  std::size_t leftOut = record.modelsLeftOut;
  for (const AccountModel& model : record.models) {
    std::string triple;
    AppendPair(triple, "model", model.name);
    AppendPair(triple, "before", model.before);
    AppendPair(triple, "after", model.after);
    // Once one model fails to fit, leftOut differs from record.modelsLeftOut and every later model
    // is counted too, so the kept models stay a prefix of the list. With out at 1900 bytes and a
    // 130-byte triple, 1900 + 1 + 130 + 22 = 2053 exceeds 2048, so that model and all after it go
    // to more_models.
    if (leftOut == record.modelsLeftOut && out.size() + 1 + triple.size() + kCountRoom <= kRecordLimit) {
      out.append(" ").append(triple);
    } else {
      ++leftOut;
    }
  }
  if (leftOut > 0) AppendPair(out, "more_models", std::to_string(leftOut));
  return out;
}

bool ParsePairs(std::string_view text, std::vector<std::pair<std::string, std::string>>& pairs) {
  pairs.clear();
  std::size_t at = 0;
  // Empty text yields no pairs and so false. A space before the first pair, a double space or a
  // trailing space leaves an empty key and fails.
  while (at < text.size()) {
    if (!pairs.empty()) {
      if (text[at] != ' ') return false;
      ++at;
    }
    const std::size_t keyStart = at;
    while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || text[at] == '_')) ++at;
    if (at == keyStart || text.substr(at, 2) != "=\"") return false;
    std::pair<std::string, std::string> pair{std::string(text.substr(keyStart, at - keyStart)), ""};
    at += 2;
    for (;;) {
      if (at >= text.size()) return false;
      const char c = text[at];
      if (c == '"') break;
      // Any other byte, raw controls and bytes that are no UTF-8 included, is taken as it stands.
      if (c != '\\') {
        pair.second.push_back(c);
        ++at;
        continue;
      }
      if (at + 1 >= text.size()) return false;
      const char escaped = text[at + 1];
      if (escaped == '"' || escaped == '\\') {
        pair.second.push_back(escaped);
        at += 2;
      } else if (escaped == 'x' && at + 3 < text.size() && HexValue(text[at + 2]) >= 0 &&
                 HexValue(text[at + 3]) >= 0) {
        pair.second.push_back(static_cast<char>(HexValue(text[at + 2]) * 16 + HexValue(text[at + 3])));
        at += 4;
      } else {
        return false;
      }
    }
    ++at;  // the closing quote
    pairs.push_back(std::move(pair));
  }
  return !pairs.empty();
}

bool ParseRecord(std::string_view text, AccountRecord& record) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!ParsePairs(text, pairs)) return false;
  // The record is cleared only once the text parses as pairs, so a false return from here on
  // leaves the fields read so far in it.
  record = AccountRecord{};
  bool outcome = false;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [key, value] = pairs[i];
    // Every field but a model's is said once.
    if (key != "model" && !seen.insert(key).second) return false;
    if (key == "outcome") {
      if (value != "installed" && value != "failed") return false;
      record.failed = value == "failed";
      outcome = true;
    } else if (key == "product") {
      record.product = value;
    } else if (key == "package") {
      record.package = value;
    } else if (key == "store") {
      record.store = value;
    } else if (key == "user") {
      record.user = value;
    } else if (key == "sudo_user") {
      record.sudoUser = value;
    } else if (key == "step") {
      record.step = value;
    } else if (key == "code") {
      record.code = value;
    } else if (key == "object") {
      record.object = value;
    } else if (key == "reason") {
      record.reason = value;
    } else if (key == "model") {
      // A model must be followed at once by before and after. i skips past them, so they never
      // reach the duplicate check, and a before or after outside a triple is an unknown key.
      if (i + 2 >= pairs.size() || pairs[i + 1].first != "before" || pairs[i + 2].first != "after") return false;
      record.models.push_back({value, pairs[i + 1].second, pairs[i + 2].second});
      i += 2;
    } else if (key == "more_models") {
      // At most nine digits keeps the value below 10^9, which std::stoul takes without overflow;
      // leading zeros pass.
      if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return false;
      record.modelsLeftOut = static_cast<std::size_t>(std::stoul(value));
    } else {
      return false;
    }
  }
  // Every other field may be missing and then stays empty.
  return outcome && !record.product.empty();
}

}  // namespace app
