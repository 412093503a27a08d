/*
 * Serves one document from memory to the XML navigator. OpenForReading hands out a MemoryInputFile
 * over the stored bytes, for the stored path only. Explain keeps the detail of an "xml-refused"
 * explanation, and refusal() turns it into text.
 */
#include "tools/pack/MemoryDocumentHost.h"

#include "platform/MemoryInputFile.h"

namespace pack {

// "cause\twords" becomes "cause: words", text with no tab stays as it is, and empty text means
// "not well-formed XML".
std::string ParserProblemText(const std::string& problem) {
  if (problem.empty()) return "not well-formed XML";
  const std::size_t tab = problem.find('\t');
  if (tab == std::string::npos) return problem;
  return problem.substr(0, tab) + ": " + problem.substr(tab + 1);
}

// No records and no write pause: nothing but the document is ever asked for.
MemoryDocumentHost::MemoryDocumentHost(std::string path, std::string bytes)
    : platform::LinuxHost("", 0), path_(std::move(path)), bytes_(std::move(bytes)) {}

std::unique_ptr<platform::InputFile> MemoryDocumentHost::OpenForReading(const std::string& path) {
  // Any other path cannot be opened.
  if (path != path_) return nullptr;
  return std::make_unique<platform::MemoryInputFile>(bytes_);
}

void MemoryDocumentHost::Explain(const platform::Explanation& explanation) {
  if (explanation.code == "xml-refused") refusal_ = explanation.detail;
}

}  // namespace pack
