#pragma once

// What the host products' profile stores hold, as the tool reads them: the
// products its records name, where they are installed and in which version,
// and each model folder of each store with the ProfileVersion its
// montype.xml gives (the version the tool compares a package's with) and
// the files it holds, for inventories and for telling what a run changed.

#include <optional>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "tools/check/ModelFiles.h"

namespace check {

struct InstalledModel {
  std::string name;
  // Empty where montype.xml is missing or cannot be read: the tool then
  // counts the model as not installed.
  std::optional<int> profileVersion;
  std::string folder;  // the model folder, as FolderKey spells it
  ModelFiles contents;
};

struct InstalledProduct {
  std::string product;  // "Lumora" or "Tessaro Hub"
  bool installed = false;
  std::string version;          // VersionString as recorded
  std::string installLocation;  // as recorded; "" when missing
  std::string store;            // install location + "Profile/HALVOR ONA"
  bool storeExists = false;
  std::vector<InstalledModel> models;  // in name order
};

// Both host products, the main one first.
std::vector<InstalledProduct> ReadInstalled(platform::Host& host);

// The listing for a person (UTF-8) and as one JSON document.
std::string InstalledText(const std::vector<InstalledProduct>& products);
std::string InstalledJson(const std::vector<InstalledProduct>& products);

}  // namespace check
