#pragma once

// What a run depends on around the package, as a check sees it: the product
// records (which the run reads through the tool's own query) and this user's
// access to the folders the run writes. Report lines only: the verdict comes
// from the dry run itself.

#include "platform/Host.h"
#include "tools/check/Report.h"

namespace check {

// The records folder and each product's record; `extractOnly` runs take
// place whether a product is installed or not.
void DescribeRecords(platform::Host& host, bool extractOnly, Report& report);

// This user's access to the package folder and to the store of each run
// that would install.
void DescribeAccess(const std::string& packageFolder, Report& report);

}  // namespace check
