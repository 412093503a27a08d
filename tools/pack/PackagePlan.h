#pragma once

// What a package is made of, once its source has been read and found sound:
// the profiles in the description's order, each with its monitor file's
// name and its archive's entries, and every model with its version and the
// product versions it supports.

#include <string>
#include <vector>

#include "tools/pack/ArchiveItem.h"
#include "tools/pack/SourceDescription.h"

namespace pack {

struct PlannedModel {
  std::string name;
  std::string profile;
  int version = 0;  // its montype.xml's ProfileVersion
  std::vector<SupportRangeText> ranges;
};

struct PlannedProfile {
  std::string name;
  std::string monitorFile;
  std::vector<std::string> models;  // in the description's order
  std::vector<ArchiveItem> items;   // sorted byte-wise by name
};

struct PackagePlan {
  std::vector<PlannedProfile> profiles;
  std::vector<PlannedModel> models;  // in the description's order
};

// The items of the named models of `profile`, in its order.
std::vector<ArchiveItem> ItemsOfModel(const PlannedProfile& profile, const std::string& model);

}  // namespace pack
