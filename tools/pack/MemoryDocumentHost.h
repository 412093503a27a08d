#pragma once

// A host that serves one document from memory to the XML navigator, so that
// a file read once is parsed from the very bytes that are packed. What the
// parser says about a document it refuses is kept.

#include <string>

#include "platform/LinuxHost.h"

namespace pack {

// What the project's XML parser says of a document it refuses (its cause,
// then after a tab its own words) as one text.
std::string ParserProblemText(const std::string& problem);

class MemoryDocumentHost : public platform::LinuxHost {
 public:
  // Serves `bytes` under the name `path`; any other file cannot be opened.
  MemoryDocumentHost(std::string path, std::string bytes);

  std::unique_ptr<platform::InputFile> OpenForReading(const std::string& path) override;
  void Explain(const platform::Explanation& explanation) override;

  // Why the parser refused the document, in its own words.
  std::string refusal() const { return ParserProblemText(refusal_); }

 private:
  std::string path_;
  std::string bytes_;
  std::string refusal_;
};

}  // namespace pack
