/*
 * Parses one line of journal JSON output into a map from field name to text. An anonymous Reader
 * holds the line and a single cursor, and skips blanks before each token. ParseJournalLine drives
 * it: an opening brace, then a key, a colon and a value, repeated while commas follow, then a
 * closing brace with only blanks after it. A key that appears twice keeps its later value.
 */
#include "tools/check/JournalLine.h"

#include <cstdint>

namespace check {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Skips spaces, tabs and carriage returns but not line feeds, so a trailing \r is accepted while
  // a bare line feed between tokens makes the next Take fail.
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  char Peek() {
    SkipSpace();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }

  // The opening quote may follow blanks, but nothing inside the quotes is skipped. A raw byte
  // below 0x20, an unknown escape or a missing closing quote gives false.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    out.clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"': case '\\': case '/': out.push_back(escaped); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text_.substr(at_, 2) != "\\u") return false;
            at_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // A number, null, or an array of byte values, as text.
  bool Other(std::string& out) {
    SkipSpace();
    out.clear();
    if (text_.substr(at_, 4) == "null") {
      at_ += 4;
      return true;
    }
    // An array becomes its raw bytes, so [104,105] gives "hi" and [] gives an empty value. The
    // three-digit check runs before std::stoi, which keeps the conversion within int range, and
    // 255 is the largest value allowed.
    if (Take('[')) {
      if (Take(']')) return true;
      do {
        std::string number;
        if (!Number(number) || number.size() > 3 || std::stoi(number) > 255) return false;
        out.push_back(static_cast<char>(std::stoi(number)));
      } while (Take(','));
      return Take(']');
    }
    return Number(out);
  }

 private:
  // Only a run of plain digits counts as a number: a sign, a fraction or an exponent stops the
  // run, and the caller's next Take then fails.
  bool Number(std::string& out) {
    SkipSpace();
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    out.assign(text_.substr(start, at_ - start));
    return at_ > start;
  }
  // Shifts code left four bits per digit, so the caller must start code at zero.
  bool Hex4(std::uint32_t& code) {
    if (at_ + 4 > text_.size()) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  // Picks the UTF-8 length from the range of the code point. For example, 0xE9 takes the two-byte
  // branch and gives C3 A9.
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool ParseJournalLine(std::string_view line, std::map<std::string, std::string>& fields) {
  fields.clear();
  Reader reader(line);
  if (!reader.Take('{')) return false;
  if (!reader.Take('}')) {
    do {
      std::string key;
      std::string value;
      if (!reader.String(key) || !reader.Take(':')) return false;
      // The first character decides the value's kind: a quote means a string, and anything else
      // goes to Other.
      const bool text = reader.Peek() == '"';
      if (text ? !reader.String(value) : !reader.Other(value)) return false;
      fields[key] = std::move(value);
    } while (reader.Take(','));
    if (!reader.Take('}')) return false;
  }
  // Anything but blanks after the closing brace rejects the line.
  return reader.AtEnd();
}

}  // namespace check
