#pragma once

// The texts of the two descriptions: the package's LumoraMonitorFileInfo.xml,
// which the tool reads, and the source's package.xml, which its author
// writes (the same with the versions and the models' profiles left out).
// Both UTF-8, the same bytes for the same package.

#include <string>

#include "tools/pack/PackagePlan.h"
#include "tools/pack/SourceDescription.h"

namespace pack {

inline constexpr const char* kPackageDescriptionName = "LumoraMonitorFileInfo.xml";

std::string PackageDescriptionText(const PackagePlan& plan);

std::string SourceDescriptionText(const SourceDescription& description);

}  // namespace pack
