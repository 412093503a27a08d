#pragma once

// The description of what a package supports, as its author writes it in
// the source's package.xml: the package description's own format with the
// versions left out, which the packing takes from each model's montype.xml.
//
//   <LumoraMonitorFileInfo>
//     <profile name="HQ-Pro"/>                       one per profile folder, in order
//     <model name="HQ270P">                          one per model folder
//       <supportversion software="Lumora" min="8.0.0" max="8.9.9"/>
//     </model>
//   </LumoraMonitorFileInfo>
//
// A profile may name its monitor file (src, else NAME.lmf); a model may
// name its profile, which must be the folder it lies in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Problem.h"

namespace pack {

inline constexpr const char* kSourceDescriptionName = "package.xml";

// One supportversion element: the product's word and the bounds as written
// ("" where a bound is left open).
struct SupportRangeText {
  std::string software;
  std::string min;
  std::string max;
};

struct DescribedProfile {
  std::string name;
  std::string monitorFile;  // src, or the name with ".lmf"
  bool monitorFileGiven = false;
  long line = 0;
};

struct DescribedModel {
  std::string name;
  std::string profile;  // "" where the element does not name it
  std::vector<SupportRangeText> ranges;
  long line = 0;
};

struct SourceDescription {
  std::vector<DescribedProfile> profiles;
  std::vector<DescribedModel> models;
};

// Reads package.xml; every mistake found is added to `problems`. Empty when
// the document cannot be read as a description at all.
std::optional<SourceDescription> ParseSourceDescription(std::string_view bytes, Problems& problems);

// Whether `text` is a version bound as the source writes one: one to three
// decimal numbers, each within the signed 32-bit range, joined by ".".
bool IsVersionBoundText(std::string_view text);

}  // namespace pack
