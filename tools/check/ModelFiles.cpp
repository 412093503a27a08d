/*
 * Lists a model folder through the host and turns that listing into text and back. ListModelFiles
 * walks the tree with an explicit stack and hashes each regular file with nettle's SHA-256 through
 * Digest. All files share one byte budget, and entries that cannot be listed, opened or read go to
 * others. FolderKey gives one spelling of a folder for matching. EncodeModelFiles and
 * DecodeModelFiles are a line-based round trip that relies on Escaped and Unescaped to keep each
 * name on one line, and ModelFilesJson writes the same listing as JSON fields.
 */
#include "tools/check/ModelFiles.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>

#include "platform/DryRunPaths.h"
#include "platform/NativePath.h"
#include "platform/TextEncoding.h"
#include "tools/check/JsonText.h"

namespace check {
namespace {

// Writes two lower-case digits per byte, high nibble first, so 0xA5 gives "a5".
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xF]);
  }
  return out;
}

enum class Reading { kRead, kBeyondBound, kFailed };

// Reads the whole file into the digest while `budget` lasts; a file that
// would take more than is left is not read (or not further, where it grows).
Reading Digest(platform::InputFile& file, std::uint64_t& budget, ModelFile& entry) {
  // The size is checked before reading, so a file larger than what is left is skipped unread. The
  // budget then drops to zero, so every later file that is not empty is also beyond the bound.
  if (!file.Size(entry.size)) return Reading::kFailed;
  if (entry.size > budget) {
    budget = 0;
    return Reading::kBeyondBound;
  }
  sha256_ctx context;
  sha256_init(&context);
  std::array<std::uint8_t, 64 * 1024> buffer;
  std::uint64_t total = 0;
  for (;;) {
    const std::ptrdiff_t count = file.Read(buffer.data(), buffer.size());
    if (count < 0) return Reading::kFailed;
    if (count == 0) break;
    total += static_cast<std::uint64_t>(count);
    // The count is checked again while reading because a file can grow after its size was taken.
    // Going past the budget empties it and leaves the entry without a digest.
    if (total > budget) {
      budget = 0;
      return Reading::kBeyondBound;
    }
    sha256_update(&context, static_cast<std::size_t>(count), buffer.data());
  }
  // Only a fully read file is charged: with 100 MiB left, a 30 MiB file leaves 70 MiB. The size is
  // then replaced by the bytes actually read.
  budget -= total;
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest;
  sha256_digest(&context, digest.size(), digest.data());
  entry.size = total;
  entry.sha256 = Hex(digest.data(), digest.size());
  return Reading::kRead;
}

// "\" and line ends escaped, so that a name is one field of a line.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Reverses Escaped: backslash and n become a line feed, and any other escaped character stands for
// itself. A lone backslash at the very end is kept.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out.push_back(text[i] == 'n' ? '\n' : text[i]);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

ModelFiles ListModelFiles(platform::Host& host, const std::string& folder, std::uint64_t limit) {
  ModelFiles result;
  std::uint64_t budget = limit;
  std::size_t entries = 0;
  // Folders still to list, by their relative name ("" for the model folder);
  // a stack rather than recursion, whatever the depth.
  std::vector<std::string> pending = {""};
  // Stops as soon as the entry cap marks the listing incomplete, even with folders still pending.
  while (!pending.empty() && result.complete) {
    const std::string relative = pending.back();
    pending.pop_back();
    // Paths passed to the host join parts with backslashes, while names in the result join them
    // with slashes.
    const std::string path = relative.empty() ? folder : folder + "\\" + relative;
    std::vector<std::string> names;
    if (!host.ListFolder(path, names)) {
      result.others.push_back(relative.empty() ? "./" : relative + "/");
      continue;
    }
    // Sorting makes the walk order fixed, so the same folder reaches the entry cap at the same
    // entry on every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // Folders count as entries too, so the 10001st entry of any kind ends the listing as
      // incomplete.
      if (++entries > kMostModelEntries) {
        result.complete = false;
        break;
      }
      const std::string child = relative.empty() ? name : relative + "/" + name;
      const std::string childPath = path + "\\" + name;
      // A link to a folder is no folder: it is listed, never followed.
      if (host.IsFolder(childPath)) {
        pending.push_back(child);
        continue;
      }
      // Opens only a regular file (in a store, never through a link, and
      // never one with a second name).
      const std::unique_ptr<platform::InputFile> file = host.OpenForReading(childPath);
      ModelFile entry{child, 0, ""};
      if (file == nullptr) {
        result.others.push_back(child);
        continue;
      }
      const Reading reading = Digest(*file, budget, entry);
      if (reading == Reading::kFailed) {
        result.others.push_back(child);
        continue;
      }
      // A file beyond the bound is still listed, with its size and an empty digest.
      if (reading == Reading::kBeyondBound) result.complete = false;
      result.files.push_back(entry);
    }
  }
  // Both lists are sorted by full relative name, so their order does not depend on the stack's
  // walk order.
  const auto byName = [](const ModelFile& a, const ModelFile& b) { return a.name < b.name; };
  std::sort(result.files.begin(), result.files.end(), byName);
  std::sort(result.others.begin(), result.others.end());
  return result;
}

std::string FolderKey(const std::string& path) {
  const std::string key =
      platform::PlainNativePath(std::filesystem::path(platform::NativePath(path)).lexically_normal().string());
  // One folder reached by two spellings (a link to an install location) is
  // one key, as the check's run sees it.
  return key.starts_with('/') ? platform::dry_run::ThroughRealFolders(key) : key;
}

// Writes the escaped folder, then complete or incomplete, then one line "f size digest name" per
// file and one line "o name" per other. A missing digest is written as '-', as in "f 12 -
// a/b.txt".
std::string EncodeModelFiles(const std::string& folder, const ModelFiles& files) {
  std::string out = Escaped(folder);
  out += files.complete ? "\ncomplete" : "\nincomplete";
  for (const ModelFile& file : files.files) {
    out += "\nf ";
    out += std::to_string(file.size);
    out += ' ';
    out += file.sha256.empty() ? "-" : file.sha256;
    out += ' ';
    out += Escaped(file.name);
  }
  for (const std::string& other : files.others) {
    out += "\no ";
    out += Escaped(other);
  }
  return out;
}

bool DecodeModelFiles(const std::string& text, std::string& folder, ModelFiles& files) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line)) return false;
  folder = Unescaped(line);
  if (!std::getline(lines, line) || (line != "complete" && line != "incomplete")) return false;
  files = ModelFiles{};
  files.complete = line == "complete";
  while (std::getline(lines, line)) {
    if (line.starts_with("o ")) {
      files.others.push_back(Unescaped(line.substr(2)));
      continue;
    }
    std::istringstream fields(line);
    std::string kind;
    ModelFile file;
    // The kind, size and digest are whitespace-separated fields, and exactly one space must follow
    // the digest. The rest of the line is the name, so names containing spaces survive. Any line
    // that is neither "o " nor such an f line makes decoding fail.
    if (!(fields >> kind >> file.size >> file.sha256) || kind != "f" || fields.get() != ' ')
      return false;
    // Turns '-' back into an empty digest, matching what EncodeModelFiles wrote.
    if (file.sha256 == "-") file.sha256.clear();
    std::getline(fields, file.name, '\0');
    file.name = Unescaped(file.name);
    files.files.push_back(file);
  }
  return true;
}

std::string ModelFilesJson(const ModelFiles& files) {
  std::string out = "\"files\": [";
  for (std::size_t i = 0; i < files.files.size(); ++i) {
    const ModelFile& file = files.files[i];
    if (i != 0) out += ", ";
    out += "{\"name\": ";
    // Names are converted from the locale's character set before quoting, and an empty digest
    // below becomes JSON null.
    out += Json(platform::NarrowToUtf8(file.name));
    out += ", \"size\": ";
    out += std::to_string(file.size);
    out += ", \"sha256\": ";
    out += file.sha256.empty() ? "null" : Json(file.sha256);
    out += '}';
  }
  out += "], \"others\": [";
  for (std::size_t i = 0; i < files.others.size(); ++i) {
    if (i != 0) out += ", ";
    out += Json(platform::NarrowToUtf8(files.others[i]));
  }
  out += "], \"complete\": ";
  out += files.complete ? "true" : "false";
  return out;
}

}  // namespace check
