/*
 * Reads the model entries of the package description into a map keyed by name. Also reads the
 * ProfileVersion of an installed montype.xml, which falls back to 1.
 */
#include "job/Catalogue.h"

#include "job/NumberScan.h"

namespace job {
namespace {

constexpr int kUnstatedProfileVersion = 1;

}  // namespace

std::map<std::string, CatalogueModel> ReadCatalogue(DOMExplorer& xml) {
  std::map<std::string, CatalogueModel> catalogue;
  if (!xml.FindChild("model")) return catalogue;
  do {
    // Inside a do-while loop, continue jumps to the condition, so NextSibling still moves past
    // elements that are not models.
    if (xml.GetNodeName() != "model") continue;
    catalogue[xml.GetAttribute("name")] = {ReadDecimal(xml.GetAttribute("version")), xml.GetAttribute("profile")};
  } while (xml.NextSibling());
  return catalogue;
}

int ReadProfileVersion(DOMExplorer& xml) {
  if (!xml.FindChild("ProfileVersion")) return kUnstatedProfileVersion;
  return ScanNumber(xml.GetText()).value_or(kUnstatedProfileVersion);
}

}  // namespace job
