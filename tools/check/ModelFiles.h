#pragma once

// What a model folder holds, file by file: for telling whether a run changes
// a store's contents (a run that writes the same files again changes
// nothing) and for showing where it does. Read through the host, so that it
// lists an installed folder as the tool finds it and a staged folder of the
// dry run as the run would copy it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Host.h"

namespace check {

struct ModelFile {
  std::string name;  // relative to the model folder, "/" between folders
  std::uint64_t size = 0;
  // SHA-256 in lower-case hex; empty where the bound stopped the reading.
  std::string sha256;
};

struct ModelFiles {
  std::vector<ModelFile> files;  // every regular file below the folder, by name
  // What is there but is no regular file this user can read (a link, a
  // device, a file with a second name, one that cannot be opened or read);
  // a folder that cannot be listed ends in "/", the model folder itself is
  // "./". Never followed or read, but a replacement removes them all the
  // same, so they count in a comparison.
  std::vector<std::string> others;
  // False when a bound stopped the reading: some digests, or some entries,
  // are missing.
  bool complete = true;
};

// At most this many entries of one model folder are listed.
inline constexpr std::size_t kMostModelEntries = 10000;

// The contents of the folder `folder` (a path as the logic forms it); at
// most `limit` bytes are read for the digests, as much as one copy takes in.
ModelFiles ListModelFiles(platform::Host& host, const std::string& folder,
                          std::uint64_t limit = platform::kCopyLimitBytes);

// The folder `path` as the system writes it, in one spelling: "/" between
// folders, no "." part, no doubled or closing separator, the folders above
// it that exist as the system finds them (links followed). The key by which the
// listing of the stores and the check's report name the same model folder.
std::string FolderKey(const std::string& path);

// A folder and its listing as an explanation's detail, and back (false when
// `text` is no such detail).
std::string EncodeModelFiles(const std::string& folder, const ModelFiles& files);
bool DecodeModelFiles(const std::string& text, std::string& folder, ModelFiles& files);

// `"files": [...], "others": [...], "complete": ...` for a JSON object;
// names converted from the locale's character set to UTF-8.
std::string ModelFilesJson(const ModelFiles& files);

}  // namespace check
