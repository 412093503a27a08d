/*
 * Gives the archive tests two views to compare, each as a path-to-content map: the tree a folder
 * holds on disk, and the tree an archive lists when read directly with libzip. It also builds a
 * deflate stream that goes bad after a given number of intact bytes. AddWithParents lets the
 * archive listing match a folder walk, which reports every folder level.
 */
#include "tests/archive/ArchiveTestSupport.h"

#include <zip.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/TempFolder.h"

namespace archive_tests {
namespace {

void AddWithParents(Tree& tree, const std::string& path, std::optional<std::string> content) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    // emplace leaves an entry that is already present untouched; for "a/b/c" this adds the folders
    // "a" and "a/b".
    tree.emplace(path.substr(0, slash), std::nullopt);
  }
  tree[path] = std::move(content);
}

}  // namespace

Tree ReadTree(const std::filesystem::path& folder) {
  Tree tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    // generic_string keeps "/" between levels, as archive names have them.
    const std::string relative = item.path().lexically_relative(folder).generic_string();
    if (item.is_directory()) {
      tree[relative] = std::nullopt;
    } else {
      tree[relative] = testing_support::ReadFile(item.path());
    }
  }
  return tree;
}

Tree ListArchive(const std::filesystem::path& archive) {
  int error = 0;
  zip_t* zip = zip_open(archive.string().c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) throw std::runtime_error("ListArchive: cannot open " + archive.string());
  Tree tree;
  const zip_int64_t entries = zip_get_num_entries(zip, 0);
  for (zip_int64_t index = 0; index < entries; ++index) {
    // ZIP_FL_ENC_RAW takes the name bytes as stored, without libzip converting them.
    std::string path = zip_get_name(zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    if (!path.empty() && path.back() == '/') {
      path.pop_back();
      AddWithParents(tree, path, std::nullopt);
      continue;
    }
    std::string content;
    // An entry that cannot be opened is still listed, as an empty file.
    if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0)) {
      char buffer[4096];
      // Reading stops at 0 for the end or -1 for an error, keeping the bytes read so far.
      for (zip_int64_t count; (count = zip_fread(file, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, static_cast<std::size_t>(count));
      }
      zip_fclose(file);
    }
    AddWithParents(tree, path, content);
  }
  // zip_discard closes the read-only archive without writing anything back.
  zip_discard(zip);
  return tree;
}

std::string DeflateStreamWithDamagedBlock(const std::string& goodBytes) {
  // Stored blocks of at most 65535 bytes, none the last one, then a block of
  // the reserved type 3, which inflate refuses.
  std::string stream;
  std::size_t at = 0;
  // The do-while makes at least one block, so an empty goodBytes still gives a stored block of
  // length 0; 70000 bytes give blocks of 65535 and 4465.
  do {
    const std::size_t length = std::min<std::size_t>(goodBytes.size() - at, 0xFFFF);
    // Header byte 0 means not the last block and type 0 (stored); the length follows, low byte
    // first, then its ones' complement.
    stream.push_back('\x00');
    stream.push_back(static_cast<char>(length & 0xFF));
    stream.push_back(static_cast<char>((length >> 8) & 0xFF));
    stream.push_back(static_cast<char>(~length & 0xFF));
    stream.push_back(static_cast<char>((~length >> 8) & 0xFF));
    stream += goodBytes.substr(at, length);
    at += length;
  } while (at < goodBytes.size());
  // 0x07 sets the last-block bit and the type bits 11, the reserved type 3.
  stream.push_back('\x07');
  stream.append(16, '\x00');
  return stream;
}

}  // namespace archive_tests
