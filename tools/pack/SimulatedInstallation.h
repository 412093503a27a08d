#pragma once

// A product installation made up for a check of a package: product records
// naming the host products at chosen versions, each with an install location
// of its own (made, as a product's installer makes it), and in it a profile
// store that is empty or holds every model of the package one version lower.

#include <string>

#include "tools/pack/PackagePlan.h"

namespace pack {

// The installed version of each product; "" where it is not installed.
struct InstalledProducts {
  std::string main;
  std::string second;
};

enum class StoreState { kEmpty, kOlderModels };

// Makes the installation in the empty folder `folder` and returns the
// records folder; "" with the reason in `cause` when it cannot be made.
std::string MakeSimulatedInstallation(const std::string& folder, const PackagePlan& plan,
                                      const InstalledProducts& products, StoreState state,
                                      std::string& cause);

}  // namespace pack
