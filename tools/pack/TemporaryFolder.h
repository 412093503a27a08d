#pragma once

// A private folder of the process's own (mode 0700) below TMPDIR, else
// /tmp, removed with everything in it when the object goes.

#include <string>

namespace pack {

class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Empty when the folder could not be made; cause() tells why.
  const std::string& path() const { return path_; }
  const std::string& cause() const { return cause_; }

 private:
  std::string path_;
  std::string cause_;
};

}  // namespace pack
