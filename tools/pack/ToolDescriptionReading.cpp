/*
 * Walks the loaded description with the DOMExplorer cursor: first the profile children, then each
 * model child and the supportversion children within it. The profile walk climbs back with
 * MoveToParent so that the model walk starts from the document element. ReadRanges returns the
 * cursor to its model, so the model walk's NextSibling goes on among the models. Ranges that are
 * passed over, and bounds that read differently from how they are written, go into notes.
 */
#include "tools/pack/ToolDescriptionReading.h"

#include <set>

#include "job/HostProduct.h"
#include "job/NumberScan.h"

namespace pack {
namespace {

// The part of a bound the tool reads, as text: its numbers up to the first
// that it cannot read, joined by "."; "" where it reads none.
std::string BoundAsRead(const std::string& text) {
  job::VersionTriple version;
  // Only the parts ScanVersion reports as read are joined. With 2 parts and the numbers 7 and 1,
  // the result is "7.1".
  const int parts = job::ScanVersion(text, version);
  const int numbers[] = {version.major, version.minor, version.build};
  std::string read;
  for (int i = 0; i < parts; ++i) {
    if (i > 0) read += '.';
    read += std::to_string(numbers[i]);
  }
  return read;
}

std::vector<SupportRangeText> ReadRanges(DOMExplorer& xml, const std::string& model,
                                         std::vector<std::string>& notes) {
  std::vector<SupportRangeText> ranges;
  // This early return comes before any descent, so there is no MoveToParent to match it.
  if (!xml.FindChild("supportversion")) return ranges;
  std::set<std::string> products;
  do {
    // In a do-while, continue jumps to the NextSibling condition, so a skipped child still moves
    // the cursor on.
    if (xml.GetNodeName() != "supportversion") continue;
    const std::string software = xml.GetAttribute("software");
    if (software != job::kMainProductWord && software != job::kSecondProductWord) {
      notes.push_back("model " + model + ": the supportversion for \"" + software +
                      "\" names no host product; the tool passes over it, and so does the source");
      continue;
    }
    // The set keeps the first range for each product; a later one only adds a note.
    if (!products.insert(software).second) {
      notes.push_back("model " + model + ": a second supportversion for " + software +
                      "; the tool reads only the first, and so does the source");
      continue;
    }
    SupportRangeText range{software, BoundAsRead(xml.GetAttribute("min")),
                           BoundAsRead(xml.GetAttribute("max"))};
    // Each bound as written is compared with its read form, and any difference is noted; an empty
    // read form means the range has no bound there.
    for (const auto& [bound, read] : {std::pair{"min", &range.min}, std::pair{"max", &range.max}}) {
      const std::string written = xml.GetAttribute(bound);
      if (written != *read) {
        notes.push_back("model " + model + ": " + software + " " + bound + "=\"" + written +
                        "\" reads as \"" + *read + "\"" + (read->empty() ? " (no bound)" : "") +
                        ", which the source writes");
      }
    }
    ranges.push_back(std::move(range));
  } while (xml.NextSibling());
  // Back to the model element, so that the caller's NextSibling steps among the models.
  xml.MoveToParent();
  return ranges;
}

}  // namespace

ToolDescription ReadToolDescription(DOMExplorer& xml, std::vector<std::string>& notes) {
  ToolDescription description;
  if (xml.FindChild("profile")) {
    do {
      if (xml.GetNodeName() == "profile")
        description.profiles.push_back({xml.GetAttribute("name"), xml.GetAttribute("src")});
    } while (xml.NextSibling());
    xml.MoveToParent();
  }
  if (xml.FindChild("model")) {
    do {
      if (xml.GetNodeName() != "model") continue;
      ToolModel model{xml.GetAttribute("name"),
                      xml.GetAttribute("profile"),
                      job::ReadDecimal(xml.GetAttribute("version")),
                      {}};
      model.ranges = ReadRanges(xml, model.name, notes);
      description.models.push_back(std::move(model));
    } while (xml.NextSibling());
  }
  return description;
}

}  // namespace pack
