#pragma once

// The check's private working folder, where the dry run writes what the run
// would unpack. Made only where no one else can swap it: in a folder whose
// every ancestor belongs to root or to this user and that others may write
// only where it is sticky. The dry run then works in it beneath a
// descriptor, as in the package folder. Removed, with all it holds, when
// the object goes.

#include <string>

#include "platform/LinuxHost.h"

namespace check {

class PrivateFolder {
 public:
  // Makes the folder in `parent` and anchors it in `host`. When it cannot,
  // path() is empty and cause() tells why.
  PrivateFolder(platform::LinuxHost& host, const std::string& parent);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }
  const std::string& cause() const { return cause_; }

 private:
  platform::LinuxHost& host_;
  std::string path_;
  std::string cause_;
};

// Why no one else could swap a folder made in `folder` (an absolute path)
// is not so: "" when every folder on its way belongs to root or to this
// user and others may write it only where it is sticky.
std::string WhyNotPrivate(const std::string& folder);

}  // namespace check
