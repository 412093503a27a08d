/*
 * Parses montype.xml bytes through a MemoryDocumentHost and checks the ProfileVersion text itself
 * before job::ReadProfileVersion reads the version. That reader thus gets only a plain whole
 * number within int, read the way it reads one from a store. Each failure becomes a VersionRefusal
 * with a code and a reason.
 */
#include "tools/pack/ModelVersion.h"

#include <climits>
#include <string_view>

#include "job/Catalogue.h"
#include "tools/pack/MemoryDocumentHost.h"
#include "xml/DOMExplorer.h"

namespace pack {
namespace {

constexpr const char* kDocumentName = "montype.xml";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Decimal digits only, within the signed 32-bit range.
bool IsPlainNumber(std::string_view text) {
  // A number longer than 10 digits cannot fit, while 10 digits always fit in long long. So
  // "2147483648" is read, then refused as above INT_MAX, and "007" passes as 7.
  if (text.empty() || text.size() > 10) return false;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= INT_MAX;
}

}  // namespace

std::variant<int, VersionRefusal> ReadModelVersion(const std::string& bytes) {
  MemoryDocumentHost host(kDocumentName, bytes);
  DOMExplorer xml(host);
  if (!xml.Load(kDocumentName)) {
    return VersionRefusal{"montype-not-well-formed",
                          "cannot be read as XML (" + host.refusal() + ")"};
  }
  if (!xml.FindChild("ProfileVersion")) {
    return VersionRefusal{
        "profile-version-missing",
        "has no ProfileVersion element below its document element: the tool would take the "
        "model for version 1 in every store"};
  }
  // Blanks, tabs and line ends around the number are allowed: "  3\n" passes as 3.
  const std::string text = xml.GetText();
  if (!IsPlainNumber(Trimmed(text))) {
    return VersionRefusal{"profile-version-not-numeric",
                          "gives the ProfileVersion \"" + std::string(Trimmed(text)) +
                              "\", which is not a whole number from 0 to " +
                              std::to_string(INT_MAX)};
  }
  // The navigator goes back to the root before the shared reader finds the element again.
  xml.MoveToRoot();
  return job::ReadProfileVersion(xml);
}

}  // namespace pack
