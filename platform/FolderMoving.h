#pragma once

// How the file system a folder lies on lets a run move that folder, as far
// as the system tells without trying: for a dry run, which cannot try.

#include <string>

namespace platform {

// The file system type (statfs f_type) of every FUSE file system.
inline constexpr long kFuseMagic = 0x65735546;

enum class FolderMoving {
  kExchanges,        // two names can be exchanged at once
  kRenamesOnly,      // folders can be renamed, names not exchanged (FAT, exFAT, FUSE)
  kCannotBeMoved,    // the folder stays where it is (a lower layer of an overlay; fusefat, which
                     // empties a folder it renames)
};

// How the existing folder `folder` (an absolute path in the system's form)
// can be moved. On an overlay mounted without redirect_dir, a folder that a
// lower layer holds cannot be renamed; one the overlay's upper layer alone
// holds can. Where the lower layers cannot be looked into, a folder there is
// taken for one that cannot be moved.
FolderMoving HowFolderMoves(const std::string& folder);

// Whether renaming a folder on the file system that holds the folder
// `folder` (an absolute path in the system's form; it may be one a run
// would make) empties it, as fusefat does: a new folder cannot be moved
// into place there either.
bool EmptiesRenamedFolders(const std::string& folder);

// Whether the file system of the open file `fd` keeps no owners (FAT and
// exFAT, in the kernel or through FUSE): every file shows the mount's.
bool KeepsNoOwners(int fd);

}  // namespace platform
