#pragma once

// The files a dry run hands the logic: what it reads is taken into memory
// where small, and what it writes is collected and written in one go, or
// only judged and dropped.

#include <memory>

#include "platform/Host.h"

namespace platform::dry_run {

// The file's bytes in memory where it is small enough, else the file itself;
// null where it cannot be read whole.
std::unique_ptr<InputFile> InMemory(std::unique_ptr<InputFile> file);

// `file`, written in one go when it is closed: what matters is what the file
// holds and that it exists, not how its writes were cut.
std::unique_ptr<OutputFile> Collected(std::unique_ptr<OutputFile> file);

// A file whose writes go nowhere.
std::unique_ptr<OutputFile> Discarding();

}  // namespace platform::dry_run
