/*
 * Keeps one process-wide pair of iconv converters between the locale's narrow set and UTF-8;
 * OpenTextConverters or OpenTextConvertersFor opens them, and the two conversion functions read
 * them. Each open first closes the old pair and resets to UTF-8, so after a failed open narrow
 * text is taken as UTF-8 and both conversions are plain copies. Convert works through the input in
 * 512-byte output chunks and puts "?" for any piece it cannot convert. ConvertsFrom opens a
 * converter of its own and leaves the shared pair alone.
 */
#include "platform/TextEncoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // iconv_open failure value

// Process-wide, as the locale is. A missing converter means "narrow is UTF-8".
struct Converters {
  std::string characterSet = "UTF-8";
  DoubleByteKind doubleByteKind = DoubleByteKind::kNone;
  iconv_t toUtf8 = kNoConverter;
  iconv_t fromUtf8 = kNoConverter;

  ~Converters() { Close(); }
  void Close() {
    if (toUtf8 != kNoConverter) iconv_close(toUtf8);
    if (fromUtf8 != kNoConverter) iconv_close(fromUtf8);
    toUtf8 = fromUtf8 = kNoConverter;
  }
};

// A function-local static, so the converters exist from first use and are closed by the destructor
// at exit.
Converters& State() {
  static Converters converters;
  return converters;
}

// Compares the upper-cased name exactly: "cp949" becomes "CP949" and gives kLeadFrom81, while a
// name with more around it, such as "ja_JP.SJIS", gives kNone.
DoubleByteKind DoubleByteKindOf(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  for (const char* set : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI", "CSSHIFTJIS"}) {
    if (name == set) return DoubleByteKind::kShiftJis;
  }
  for (const char* set : {"BIG5", "BIG-5", "BIG5-HKSCS", "BIG5HKSCS", "CP950", "GBK", "CP936", "GB18030", "CP949",
                          "UHC"}) {
    if (name == set) return DoubleByteKind::kLeadFrom81;
  }
  if (name == "JOHAB" || name == "CP1361") return DoubleByteKind::kJohab;
  return DoubleByteKind::kNone;
}

// Only these four spellings count; any other spelling, such as "Utf-8", goes to iconv_open like
// any other set.
bool IsUtf8Name(const std::string& name) {
  return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

// Length of the UTF-8 sequence that begins with `lead`, at least 1.
std::size_t Utf8SequenceLength(unsigned char lead) {
  // Leads 0xF5-0xFF, stray continuation bytes and the overlong leads 0x80-0xC1 all give 1, so such
  // a byte is skipped on its own.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Converts all of `input`; what cannot be converted becomes "?", skipping one
// character of the input (a whole UTF-8 sequence when the input is UTF-8).
std::string Convert(iconv_t converter, std::string_view input, bool inputIsUtf8) {
  std::string output;
  output.reserve(input.size() + input.size() / 2 + 8);
  // Resets the shift state, because the same converter serves every call.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char buffer[512];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(converter, &in, &inLeft, &out, &outLeft);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    if (rc != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means the buffer filled; what was made is already appended, so the loop goes on
    // with the rest of the input.
    if (errno == E2BIG) continue;
    // EILSEQ (unconvertible or invalid) or EINVAL (cut off at the end).
    output.push_back('?');
    std::size_t skip = inputIsUtf8 ? Utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
    // On EINVAL the input ends inside a sequence, so all that is left is dropped; for example,
    // UTF-8 input ending in a lone 0xE3 has inLeft 1, and its skip of 3 is capped to 1.
    if (errno == EINVAL || skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
  }
  char* out = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(converter, nullptr, nullptr, &out, &outLeft);  // shift back to the initial state
  output.append(buffer, static_cast<std::size_t>(out - buffer));
  return output;
}

}  // namespace

bool OpenTextConverters() {
  // When the environment's locale cannot be set, the converters fall back to UTF-8 and the open
  // still succeeds.
  if (std::setlocale(LC_ALL, "") == nullptr) return OpenTextConvertersFor("UTF-8");
  const char* codeset = nl_langinfo(CODESET);
  return OpenTextConvertersFor(codeset != nullptr ? codeset : "");
}

bool OpenTextConvertersFor(const std::string& name) {
  Converters& state = State();
  state.Close();
  state.characterSet = "UTF-8";
  state.doubleByteKind = DoubleByteKind::kNone;
  // The C/POSIX locale reports ASCII; it counts as UTF-8.
  if (name.empty() || IsUtf8Name(name) || name == "ANSI_X3.4-1968") return true;
  state.toUtf8 = iconv_open("UTF-8", name.c_str());
  state.fromUtf8 = iconv_open(name.c_str(), "UTF-8");
  // Both directions are needed; when either fails, the other is closed too, so no half pair
  // remains.
  if (state.toUtf8 == kNoConverter || state.fromUtf8 == kNoConverter) {
    state.Close();
    return false;
  }
  state.characterSet = name;
  state.doubleByteKind = DoubleByteKindOf(name);
  return true;
}

std::string NarrowCharacterSet() { return State().characterSet; }

DoubleByteKind DoubleByteKindOfNarrowSet() { return State().doubleByteKind; }

bool ConvertsFrom(std::string_view bytes, const std::string& characterSet) {
  const iconv_t converter = iconv_open("UTF-8", characterSet.c_str());
  if (converter == kNoConverter) return false;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[4096];
  bool converts = true;
  while (converts && inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    converts = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) || errno == E2BIG;
  }
  iconv_close(converter);
  return converts;
}

std::string NarrowToUtf8(std::string_view narrow) {
  const Converters& state = State();
  if (state.toUtf8 == kNoConverter) return std::string(narrow);
  return Convert(state.toUtf8, narrow, false);
}

std::string Utf8ToNarrow(std::string_view utf8) {
  const Converters& state = State();
  if (state.fromUtf8 == kNoConverter) return std::string(utf8);
  return Convert(state.fromUtf8, utf8, true);
}

}  // namespace platform
