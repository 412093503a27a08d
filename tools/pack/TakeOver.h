#pragma once

// A source made of an existing package folder, so that its author can take
// over a package made by hand: each profile's monitor file staged as the tool
// stages it for Lumora (the tool's own steps, in a private copy of the
// package), its model folders taken as they came out, and package.xml
// written from the package description as the tool reads it. The source is
// checked as a packing would check it: packing it makes a package that
// installs the same models.

#include <string>
#include <vector>

#include "tools/pack/PackageFiles.h"
#include "tools/pack/PackagePlan.h"
#include "tools/pack/Problem.h"

namespace pack {

enum class TakeOverOutcome {
  kTaken,
  kNotStaged,  // the tool's own steps fail on the package: the check tells why
  kRefused,    // the package cannot become a source: `problems` tell why
};

struct TakenSource {
  std::vector<OutputFile> files;   // the source's folders and files
  std::vector<std::string> notes;  // what the source leaves out or reads otherwise, and why
  PackagePlan plan;                // the package the source makes
};

// Takes over the package folder `package`, working in `workFolder`.
TakeOverOutcome TakeOverPackage(const std::string& package, const std::string& workFolder,
                                TakenSource& taken, Problems& problems);

}  // namespace pack
