/*
 * Picks one model's archive entries out of a profile by the prefix "MODEL/", keeping the profile's
 * order.
 */
#include "tools/pack/PackagePlan.h"

namespace pack {

std::vector<ArchiveItem> ItemsOfModel(const PlannedProfile& profile, const std::string& model) {
  std::vector<ArchiveItem> items;
  const std::string prefix = model + "/";
  for (const ArchiveItem& item : profile.items) {
    if (item.name.starts_with(prefix)) items.push_back(item);
  }
  return items;
}

}  // namespace pack
