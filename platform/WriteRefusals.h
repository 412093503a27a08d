#pragma once

// What the file system will refuse a run, told without writing anything: a
// file system mounted read-only, the immutable and append-only attributes
// (which refuse even root), and the access bits of the folders a run changes.
// For a dry run, which must tell a run's failure before the run meets it.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Refusal {
  std::string_view code;  // "read-only-mount", "attribute-refuses", "mount-point" or "host-refused"
  std::string object;     // the path refused
  std::string detail;     // "immutable", "append-only", or the system's words
};

// What refuses adding an entry to the folder `folder`.
std::optional<Refusal> RefusalToAddIn(const std::string& folder);

// What refuses taking an entry out of the folder `folder` (removing or
// renaming it): as adding, and an append-only folder.
std::optional<Refusal> RefusalToTakeOutOf(const std::string& folder);

// What refuses removing or renaming `path` itself (not followed where a
// link): its own attributes, its being a mount point, or a sticky folder
// it stands in that gives up only its user's entries.
std::optional<Refusal> RefusalToChange(const std::string& path);

// What refuses removing `path` with everything below it, once it may be
// taken out of its folder.
std::optional<Refusal> RefusalToRemoveTree(const std::string& path);

}  // namespace platform
