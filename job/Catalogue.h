#pragma once

// The package's catalogue of models, and the profile version an installed
// (or staged) montype.xml gives: what the selection compares.

#include <map>
#include <string>

#include "xml/DOMExplorer.h"

namespace job {

struct CatalogueModel {
  int version = 0;
  std::string profile;
};

// The `model` elements of the loaded package description, one entry per
// name; a later element replaces an earlier one.
std::map<std::string, CatalogueModel> ReadCatalogue(DOMExplorer& xml);

// The ProfileVersion of a loaded montype.xml: 1 where it is missing or its
// text does not begin with a number.
int ReadProfileVersion(DOMExplorer& xml);

}  // namespace job
