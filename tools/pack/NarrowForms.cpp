/*
 * Converts a UTF-8 name into each legacy character set the system's iconv can open, so the tool
 * can see how many bytes the name takes under any of those locales. Converter owns one iconv
 * descriptor. Its Converted method resets the descriptor, converts in 256-byte chunks, writes "?"
 * in place of each sequence it cannot convert, and flushes the closing shift sequence. NarrowForms
 * makes one Converter per set and gathers UTF-8 plus every set that opens. LongestNarrowForm picks
 * the largest of them by byte count.
 */
#include "tools/pack/NarrowForms.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace pack {
namespace {

// The value iconv_open returns when it cannot open a converter.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

class Converter {
 public:
  // Converts from UTF-8 into `characterSet`. A set the system cannot convert to leaves the
  // converter closed; IsOpen reports that, and NarrowForms then skips the set.
  explicit Converter(const char* characterSet) : converter_(iconv_open(characterSet, "UTF-8")) {}
  ~Converter() {
    if (converter_ != kNoConverter) iconv_close(converter_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool IsOpen() const { return converter_ != kNoConverter; }

  // The conversion of `utf8`, "?" for each sequence that cannot be
  // converted.
  std::string Converted(std::string_view utf8) {
    // Returns the descriptor to its initial state, so a previous name's state does not leak into
    // this one.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    std::string converted;
    char buffer[256];
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t rc = iconv(converter_, &in, &inLeft, &out, &outLeft);
      converted.append(buffer, sizeof buffer - outLeft);
      // A result other than -1 means the rest of the input was converted. E2BIG only means the
      // buffer filled; its bytes were appended above, so the loop goes on with an empty buffer.
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      converted.push_back('?');
      // For EILSEQ, one UTF-8 sequence is skipped, judged by its lead byte: 0xE3 skips 3 bytes.
      // EINVAL means an incomplete sequence at the end, so the rest of the input is dropped. The
      // skip is also clamped when the lead byte claims more bytes than are left.
      std::size_t skip = SequenceLength(static_cast<unsigned char>(*in));
      if (errno == EINVAL || skip > inLeft) skip = inLeft;
      in += skip;
      inLeft -= skip;
    }
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    // Flushes whatever output returns the converter to its initial shift state, so a stateful
    // set's form ends complete.
    iconv(converter_, nullptr, nullptr, &out, &outLeft);
    return converted.append(buffer, sizeof buffer - outLeft);
  }

 private:
  // 0xF0–0xF4 gives 4, 0xE0–0xEF gives 3, 0xC2–0xDF gives 2. Every other byte gives 1: ASCII,
  // continuation bytes, 0xC0, 0xC1 and 0xF5 up.
  static std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    return lead >= 0xC2 ? 2 : 1;
  }

  iconv_t converter_;
};

}  // namespace

std::vector<NarrowForm> NarrowForms(std::string_view utf8) {
  // The forms follow kLegacyCharacterSets order after UTF-8; a set that fails to open is left out
  // rather than kept as an empty form.
  std::vector<NarrowForm> forms{{"UTF-8", std::string(utf8)}};
  for (const char* set : kLegacyCharacterSets) {
    Converter converter(set);
    if (converter.IsOpen()) forms.push_back({set, converter.Converted(utf8)});
  }
  return forms;
}

NarrowForm LongestNarrowForm(std::string_view utf8) {
  std::vector<NarrowForm> forms = NarrowForms(utf8);
  // The first of the longest: UTF-8 where no set takes more.
  return *std::max_element(
      forms.begin(), forms.end(),
      [](const NarrowForm& a, const NarrowForm& b) { return a.bytes.size() < b.bytes.size(); });
}

}  // namespace pack
