/*
 * Reads package.xml into a SourceDescription. The bytes must first parse as well-formed XML with
 * LumoraMonitorFileInfo as the root. DescriptionReader then walks the root's element children,
 * reading profile and model elements and reporting any other element. Each mistake is recorded as
 * "package.xml:LINE" and reading goes on, so one pass reports them all. A profile or model without
 * a name is dropped. Other mistakes leave the element in the result, minus a refused
 * supportversion, so callers must judge by whether problems grew, not by getting a description
 * back. IsVersionBoundText checks the text of a bound.
 */
#include "tools/pack/SourceDescription.h"

#include <climits>
#include <set>

#include "job/HostProduct.h"
#include "job/NumberScan.h"
#include "job/SupportedRange.h"
#include "tools/pack/MemoryDocumentHost.h"
#include "xml/DocumentParser.h"
#include "xml/WideString.h"

namespace pack {
namespace {

// libxml2 stores names as UTF-8 xmlChar, which is reinterpreted as char here.
std::string NameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// The value of an attribute node: its text children joined.
std::string ValueOf(const xmlAttr* attribute) {
  std::string value;
  // Children without content add nothing, so an attribute with no text children reads as "".
  for (const xmlNode* text = attribute->children; text != nullptr; text = text->next) {
    if (text->content != nullptr) value += reinterpret_cast<const char*>(text->content);
  }
  return value;
}

class DescriptionReader {
 public:
  explicit DescriptionReader(Problems& problems) : problems_(problems) {}

  SourceDescription Read(const xmlNode* root) {
    SourceDescription description;
    for (const xmlNode* node = root->children; node != nullptr; node = node->next) {
      // Text, comments and other non-element nodes between the elements are skipped.
      if (node->type != XML_ELEMENT_NODE) continue;
      if (NameOf(node) == "profile") {
        ReadProfile(node, description);
      } else if (NameOf(node) == "model") {
        ReadModel(node, description);
      } else {
        Add("description-unknown-element", node,
            "the element " + NameOf(node) +
                " is not part of a package description (profile or model)");
      }
    }
    return description;
  }

 private:
  // The line comes from xmlGetLineNo on the node, so each problem points at the element it
  // concerns.
  void Add(const char* code, const xmlNode* node, std::string text) {
    problems_.push_back(
        {code, std::string(kSourceDescriptionName) + ":" + std::to_string(xmlGetLineNo(node)),
         std::move(text)});
  }

  // The attributes of `node` by name; one outside `known` is a mistake.
  std::vector<std::pair<std::string, std::string>> Attributes(
      const xmlNode* node, std::initializer_list<const char*> known) {
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const xmlAttr* attribute = node->properties; attribute != nullptr;
         attribute = attribute->next) {
      const std::string name = reinterpret_cast<const char*>(attribute->name);
      bool isKnown = false;
      for (const char* k : known) isKnown = isKnown || name == k;
      // "version" is not among a model's known attributes, but it gets a code and advice of its
      // own. A version on a profile element falls into the unknown-attribute case instead.
      // Reported attributes are not kept.
      if (name == "version" && NameOf(node) == "model") {
        Add("description-version-given", node,
            "leave out the version of the model: it is taken from the ProfileVersion of its "
            "montype.xml");
      } else if (!isKnown) {
        Add("description-unknown-attribute", node,
            "the attribute " + name + " is not part of a " + NameOf(node) + " element");
      } else {
        attributes.emplace_back(name, ValueOf(attribute));
      }
    }
    return attributes;
  }

  // Returns the first match, and "" when the attribute is absent, so an absent attribute and an
  // empty one read the same.
  static std::string Get(const std::vector<std::pair<std::string, std::string>>& attributes,
                         const char* name) {
    for (const auto& [key, value] : attributes) {
      if (key == name) return value;
    }
    return "";
  }

  void ReadProfile(const xmlNode* node, SourceDescription& description) {
    const auto attributes = Attributes(node, {"name", "src"});
    DescribedProfile profile;
    profile.line = xmlGetLineNo(node);
    profile.name = Get(attributes, "name");
    // src="" counts as not given; for example, a profile named HQ-Pro with no src gets HQ-Pro.lmf.
    profile.monitorFileGiven = !Get(attributes, "src").empty();
    profile.monitorFile = profile.monitorFileGiven ? Get(attributes, "src") : profile.name + ".lmf";
    // The attributes are checked before this, so their mistakes are reported even for a profile
    // that is then dropped.
    if (profile.name.empty()) {
      Add("description-name-missing", node, "the profile has no name");
      return;
    }
    // Nested elements are reported, but the profile is still kept.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) {
        Add("description-unknown-element", child, "a profile element holds no elements");
      }
    }
    description.profiles.push_back(std::move(profile));
  }

  void ReadModel(const xmlNode* node, SourceDescription& description) {
    const auto attributes = Attributes(node, {"name", "profile"});
    DescribedModel model;
    model.line = xmlGetLineNo(node);
    model.name = Get(attributes, "name");
    model.profile = Get(attributes, "profile");
    if (model.name.empty()) {
      Add("description-name-missing", node, "the model has no name");
      return;
    }
    // Product words already given a range for this model; only the first supportversion per
    // product is kept.
    std::set<std::string> products;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      if (NameOf(child) != "supportversion") {
        Add("description-unknown-element", child,
            "the element " + NameOf(child) + " is not part of a model (supportversion)");
        continue;
      }
      const auto range = Attributes(child, {"software", "min", "max"});
      SupportRangeText text{Get(range, "software"), Get(range, "min"), Get(range, "max")};
      // The match is exact, so a different case of the word counts as unknown.
      if (text.software != job::kMainProductWord && text.software != job::kSecondProductWord) {
        Add("supportversion-software-unknown", child,
            "model " + model.name + ": the software \"" + text.software + "\" is neither " +
                job::kMainProductWord + " nor " + job::kSecondProductWord +
                " (written exactly so): the tool would take the model for supported in every "
                "version");
        continue;
      }
      if (!products.insert(text.software).second) {
        Add("supportversion-duplicate", child,
            "model " + model.name + ": a second supportversion for " + text.software +
                ", which the tool would not read: give one range per product");
        continue;
      }
      // A range with a bad bound is reported and left out, while the model itself is kept.
      if (!CheckBounds(child, model.name, text)) continue;
      model.ranges.push_back(std::move(text));
    }
    description.models.push_back(std::move(model));
  }

  bool CheckBounds(const xmlNode* node, const std::string& model, const SupportRangeText& text) {
    bool good = true;
    // An empty bound is an open one and passes; every malformed bound is reported before
    // returning.
    for (const auto& [bound, value] : {std::pair{"min", &text.min}, std::pair{"max", &text.max}}) {
      if (value->empty() || IsVersionBoundText(*value)) continue;
      Add("supportversion-bound-malformed", node,
          "model " + model + ": " + bound + "=\"" + *value +
              "\" is no version: write one to three numbers joined by \".\", such as 8.2.1");
      good = false;
    }
    if (!good) return false;
    // Only two well-formed bounds get here. They are scanned into a job::SupportedRange and
    // refused when max compares below min.
    job::SupportedRange range;
    job::ScanVersion(text.min, range.min);
    job::ScanVersion(text.max, range.max);
    if (range.max < range.min) {
      Add("supportversion-range-empty", node,
          "model " + model + ": no version of " + text.software + " lies between min " + text.min +
              " and max " + text.max);
      return false;
    }
    return true;
  }

  Problems& problems_;
};

}  // namespace

bool IsVersionBoundText(std::string_view text) {
  int parts = 0;
  std::size_t at = 0;
  for (;;) {
    long long number = 0;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number = number * 10 + (text[at] - '0');
      if (number > INT_MAX) return false;
      ++at;
    }
    if (at == start) return false;
    ++parts;
    if (at == text.size()) return parts <= 3;
    if (text[at] != '.' || parts == 3) return false;
    ++at;
  }
}

std::optional<SourceDescription> ParseSourceDescription(std::string_view bytes,
                                                        Problems& problems) {
  std::string problem;
  const XmlDocumentPtr document =
      ParseWellFormedDocument(bytes, WideString(kSourceDescriptionName), &problem);
  if (!document) {
    problems.push_back(
        {"description-not-well-formed", kSourceDescriptionName, ParserProblemText(problem)});
    return std::nullopt;
  }
  const xmlNode* root = xmlDocGetRootElement(document.get());
  // A document with no root element, or the wrong one, is refused whole, with no line number.
  if (root == nullptr || NameOf(root) != "LumoraMonitorFileInfo") {
    problems.push_back({"description-root", kSourceDescriptionName,
                        "its document element is not LumoraMonitorFileInfo"});
    return std::nullopt;
  }
  // The description is returned even when the reader added problems.
  return DescriptionReader(problems).Read(root);
}

}  // namespace pack
