#pragma once

// Replacing one model's folder in the profile store so that the store never
// lacks a complete folder for that model: the new folder is copied in under a
// transient name beside the model's folder, made durable, swapped in, and the
// old folder is removed last.

#include <string>

#include "platform/Host.h"

namespace job {

// The transient names beside a model's folder: the new copy while it is
// written, and the old folder between the swap and its removal. Where the
// file system cannot move the model's folder (the lower layer of an overlay,
// or one that loses a folder's contents when renaming it), its contents are
// replaced instead, and two empty marks stand beside the new copy: "ready"
// once it is complete, before anything of the old folder is touched, then
// "moving" once the old contents are gone and the new ones move in. A
// leading "." and the tool's own suffix keep them apart from any real model
// name; the store is read only under model names, so a leftover never counts
// as installed.
std::string NewCopyName(const std::string& model);
std::string OldFolderName(const std::string& model);
std::string ReadyCopyName(const std::string& model);
std::string MovingCopyName(const std::string& model);
// True when `name` has the form of a transient name. Such a name is never a
// model's own: the job refuses to install a model under it.
bool IsTransientName(const std::string& name);

// Clears what interrupted earlier replacements left in `makerFolder`, for
// every model, so that leftovers go with the next run even when it installs
// nothing: an interrupted replacement by content is carried on from its new
// copy where a mark says it is complete; each other new copy is removed, and
// each old folder too, unless its model's own folder is missing; the old
// folder is then the model's last complete folder and is put back. Nothing
// else is touched. A leftover that cannot be cleared stays (a mark that no
// run of root's or this user's made, say); it never counts as installed.
void ClearLeftovers(platform::Host& host, const std::string& makerFolder);

// Makes `source` (a folder) the folder `model` inside `makerFolder` (a path
// ending with a separator), creating the maker folder and its parents when
// missing. Leftovers of an interrupted earlier replacement of the same model
// are cleared first; an old folder left where the model's own folder is
// missing is put back instead, as it is the model's last complete folder.
// `model` must be a single folder name. Where the file system cannot move
// the folder, a model is replaced, or placed anew, by content.
//
// False when anything fails before the swap: the model's folder is then as it
// was (or still absent) and no new copy is left behind. A file or link at the
// model's path is left alone and fails the replacement. Once the new folder is
// in place, only a failure to make the swap durable gives false; a failure to
// remove the old folder leaves it under its transient name and still gives
// true, since the model is installed.
bool ReplaceModelFolder(platform::Host& host, const std::string& makerFolder,
                        const std::string& model, const std::string& source);

}  // namespace job
