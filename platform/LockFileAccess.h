#pragma once

// Who may open a folder's lock file: exactly those who may write the folder.
// Anyone who may open the file can hold the lock, so a reader of the folder
// must not be able to.

#include <sys/types.h>

namespace platform {

// Read and write for each class (owner, group, others) that may write a
// folder of mode `folderMode`, and for no other.
mode_t LockFileMode(mode_t folderMode);

// Gives the lock file `lockFile`, which the process has just made in the
// open folder `folder`, the folder's owner and group where the process may
// set them, and read and write for exactly those who may write the folder:
// by its mode bits, or, where the folder has an access ACL (whose group bits
// are then its mask), by an ACL made from the folder's, each entry with
// write on the folder given read and write, every other entry nothing.
void GiveLockFileTheFolderWriters(int lockFile, int folder);

// Whether the lock file `lockFile` found in `folder` lets no one open it but
// those who may write the folder: its access as a run makes it, its group
// the folder's, its owner one who may write the folder. Another one (planted
// by someone who may write the folder, or left by a run before the
// folder's access changed) could let a reader hold the lock.
bool OnlyTheFolderWritersMayOpen(int lockFile, int folder);

}  // namespace platform
