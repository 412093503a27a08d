/*
 * Builds the XML description of a package from a PackagePlan, and that of a source from a
 * SourceDescription. Both start and end with the same head and tail, and write models through
 * ModelElement. Every attribute value passes through Attribute, which quotes and escapes it.
 * Package models carry a name, a version and a profile. Source models carry only a name, and a
 * source profile's src appears only when it was given.
 */
#include "tools/pack/PackageDescriptionText.h"

namespace pack {
namespace {

// Escapes the characters that could open markup or end a double-quoted value. The apostrophe and
// control characters pass unchanged.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LumoraMonitorFileInfo>\n";
const char* const kTail = "</LumoraMonitorFileInfo>\n";

// A model element, whose opening tag holds `attributes`.
std::string ModelElement(const std::string& attributes,
                         const std::vector<SupportRangeText>& ranges) {
  // A model without support ranges is written as a single self-closing element.
  if (ranges.empty()) return "  <model" + attributes + "/>\n";
  std::string text = "  <model" + attributes + ">\n";
  for (const SupportRangeText& range : ranges) {
    text += "    <supportversion" + Attribute("software", range.software);
    // The software attribute is always written; min and max are left out when empty.
    if (!range.min.empty()) text += Attribute("min", range.min);
    if (!range.max.empty()) text += Attribute("max", range.max);
    text += "/>\n";
  }
  return text + "  </model>\n";
}

}  // namespace

std::string PackageDescriptionText(const PackagePlan& plan) {
  std::string text = kHead;
  for (const PlannedProfile& profile : plan.profiles) {
    text += "  <profile" + Attribute("name", profile.name) + Attribute("src", profile.monitorFile) +
            "/>\n";
  }
  for (const PlannedModel& model : plan.models) {
    text += ModelElement(Attribute("name", model.name) +
                             Attribute("version", std::to_string(model.version)) +
                             Attribute("profile", model.profile),
                         model.ranges);
  }
  return text + kTail;
}

std::string SourceDescriptionText(const SourceDescription& description) {
  std::string text = kHead;
  for (const DescribedProfile& profile : description.profiles) {
    text += "  <profile" + Attribute("name", profile.name) +
            (profile.monitorFileGiven ? Attribute("src", profile.monitorFile) : "") + "/>\n";
  }
  for (const DescribedModel& model : description.models) {
    // A source model carries its name and ranges only; the version and profile belong to the
    // packed description.
    text += ModelElement(Attribute("name", model.name), model.ranges);
  }
  return text + kTail;
}

}  // namespace pack
