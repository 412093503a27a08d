#pragma once

// What the folder services of the Linux host share: folders listed, opened,
// emptied and given their attributes through descriptors, never following a
// link. For the host's own files only.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/PackageFolder.h"

namespace platform {

// The names in an open folder, "." and ".." left out.
bool ReadFolderNames(int folderFd, std::vector<std::string>& names);
// Opens the folder `name` in the open folder `parentFd` for reading, never
// through a link; -1 when it cannot.
int OpenFolderAt(int parentFd, const char* name);
// Removes the contents of an open folder.
bool RemoveContents(int folderFd);

// Owner, group and permission bits for what is written into a store, taken
// from a folder there: a store that the product reads as an ordinary user
// must stay readable to it, whatever the installer's umask.
struct Attributes {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t folderMode = 0755;
  mode_t fileMode = 0644;  // the folder's bits without execute
};
// The attributes of the folder `name` in the open folder `folder`.
bool ReadAttributes(int folder, const char* name, Attributes& attributes);
// Gives an open file or folder, which the process has just made, its owner
// and group where the process may set them (the group alone, or neither,
// where it may not), then its bits `mode`: a change of owner clears set-id
// bits. On a file system that keeps no owners or bits the file goes without.
bool Apply(int fd, const Attributes& attributes, mode_t mode);

// The folder that holds what `resolved` names, open for calls in it.
Descriptor OpenParentOf(const ResolvedPath& resolved);

// Lets go of the folders the package folder holds open when a call that
// removes or renames something returns: what they stood for may have gone.
class ForgettingFolders {
 public:
  explicit ForgettingFolders(PackageFolder& folder) : folder_(folder) {}
  ~ForgettingFolders() { folder_.ForgetFolders(); }
  ForgettingFolders(const ForgettingFolders&) = delete;
  ForgettingFolders& operator=(const ForgettingFolders&) = delete;

 private:
  PackageFolder& folder_;
};

}  // namespace platform
