#include "xml/DocumentParser.h"

#include <libxml/xmlerror.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "xml/EntityExpansion.h"

namespace {

#if LIBXML_VERSION >= 21200
using ErrorReport = const xmlError*;
#else
using ErrorReport = xmlErrorPtr;
#endif

constexpr int kParserOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Causes of a refusal, as the check translates them; what follows a tab is
// the detail, as it stands.
constexpr const char* kNotUtf8 = "not UTF-8, and it declares no other encoding";
constexpr const char* kNotWellFormed = "not well-formed XML";

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Whether the XML declaration names an encoding other than UTF-8.
bool DeclaresOtherEncoding(std::string_view bytes) {
  if (!bytes.starts_with("<?xml")) return false;
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return false;
  const std::size_t quote = declaration.find_first_of("\"'", at);
  if (quote == std::string_view::npos) return false;
  std::string name(declaration.substr(quote + 1, declaration.find(declaration[quote], quote + 1) - quote - 1));
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name != "UTF-8" && name != "UTF8";
}

// The encoding a text that is not UTF-8 most likely is in: the locale's own
// set first, then the common legacy sets; "" when none reads it whole.
std::string LikelyEncoding(std::string_view bytes) {
  std::vector<std::string> candidates;
  if (platform::NarrowCharacterSet() != "UTF-8") candidates.push_back(platform::NarrowCharacterSet());
  for (const char* set : {"Shift_JIS", "EUC-JP", "GB18030", "Big5", "EUC-KR", "windows-1252"}) {
    candidates.emplace_back(set);
  }
  for (const std::string& candidate : candidates) {
    if (platform::ConvertsFrom(bytes, candidate)) return candidate;
  }
  return "";
}

void DropMessage(void*, const char*, ...) {}

// The first error the parser reports about a document: it names where the
// document first goes wrong (an element left open, say), where the last one
// names only where the parser gave up (the end, in the outermost element).
struct FirstReport {
  bool seen = false;
  int line = 0;
  std::string message;
};

// The parser hands its own context to the handler of its reports.
void RecordFirstReport(void* parserContext, ErrorReport report) {
  auto* first = static_cast<FirstReport*>(static_cast<xmlParserCtxtPtr>(parserContext)->_private);
  if (first == nullptr || first->seen || report->level < XML_ERR_ERROR || report->message == nullptr) return;
  first->seen = true;
  first->line = report->line;
  first->message = report->message;
  while (!first->message.empty() && first->message.back() == '\n') first->message.pop_back();
}

// What the libxml2 reports without a parser context said about one parse.
struct ContextFreeReports {
  bool conversionFailed = false;
};

// Encoding and input errors: the parser sees the input end where the
// conversion stopped, so a well-formed prefix would otherwise pass.
void RecordContextFreeReport(void* reports, ErrorReport report) {
  if (report->level >= XML_ERR_ERROR && (report->domain == XML_FROM_I18N || report->domain == XML_FROM_IO)) {
    static_cast<ContextFreeReports*>(reports)->conversionFailed = true;
  }
}

// libxml2 reports encoding and input errors without a parser context, so the
// context's own handler never sees them and they would reach stderr. For the
// length of one parse this routes the thread's handlers to `reports`, and
// restores the previous ones afterwards.
class ContextFreeReportsRedirect {
 public:
  explicit ContextFreeReportsRedirect(ContextFreeReports& reports)
      : generic_(xmlGenericError),
        genericContext_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, DropMessage);
    xmlSetStructuredErrorFunc(&reports, RecordContextFreeReport);
  }
  ~ContextFreeReportsRedirect() {
    xmlSetGenericErrorFunc(genericContext_, generic_);
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
  }
  ContextFreeReportsRedirect(const ContextFreeReportsRedirect&) = delete;
  ContextFreeReportsRedirect& operator=(const ContextFreeReportsRedirect&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* genericContext_;
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
};

}  // namespace

XmlDocumentPtr ParseWellFormedDocument(std::string_view bytes, const WideString& baseUrl, std::string* problem) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  XmlParserContextPtr context(xmlNewParserCtxt());
  if (!context) throw std::bad_alloc();
  // Everything the parser reports about the document goes to this context's
  // handler, which keeps the first error and drops the rest.
  FirstReport first;
  context->_private = &first;
  context->sax->serror = RecordFirstReport;
  context->sax->initialized = XML_SAX2_MAGIC;

  ContextFreeReports reports;
  XmlDocumentPtr document;
  {
    ContextFreeReportsRedirect redirect(reports);
    document.reset(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                     reinterpret_cast<const char*>(baseUrl.get()), nullptr, kParserOptions));
  }
  if (!document || !context->wellFormed || reports.conversionFailed) {
    if (problem != nullptr) {
      if (reports.conversionFailed) {
        *problem = "its text does not convert from the encoding it declares";
      } else if (!IsValidUtf8(bytes) && !DeclaresOtherEncoding(bytes)) {
        *problem = std::string(kNotUtf8) + "\t" + LikelyEncoding(bytes);
      } else if (first.seen) {
        *problem = std::string(kNotWellFormed) + "\tline " + std::to_string(first.line) + ": " + first.message;
      } else {
        *problem = kNotWellFormed;
      }
    }
    return nullptr;
  }
  if (!AttributeValuesWithinLimit(*document)) {
    if (problem != nullptr) *problem = "an attribute value grows beyond the limit through its entities";
    return nullptr;
  }
  return document;
}
