#pragma once

// A package description as the tool reads it: the `profile` elements in
// document order, and for each `model` element its profile, its version and,
// per product, the range of the first `supportversion` for that product,
// with each bound as far as the tool reads it. What the tool passes over
// (a supportversion of another product, a second one for the same product)
// is left out and said in `notes`.

#include <string>
#include <vector>

#include "tools/pack/SourceDescription.h"
#include "xml/DOMExplorer.h"

namespace pack {

struct ToolProfile {
  std::string name;
  std::string src;
};

struct ToolModel {
  std::string name;
  std::string profile;
  int version = 0;
  std::vector<SupportRangeText> ranges;
};

struct ToolDescription {
  std::vector<ToolProfile> profiles;
  std::vector<ToolModel> models;
};

// `xml` holds the loaded description, its document element current.
ToolDescription ReadToolDescription(DOMExplorer& xml, std::vector<std::string>& notes);

}  // namespace pack
