// Fuzz target: zip extraction. The input is the archive file (bare or behind
// a monitor file header); ExtractZip unpacks it into a fresh staging folder,
// once with the filter off and once with it on, with the write pause off.
// Nothing may be created outside the destination, and with the filter on
// every file written must have "CALDEF.xml" or "CAP.xml" in its path. No file
// may receive more bytes than the central directory declares for an entry of
// its name, and all files together no more than an archive may unpack.
// Differential check against an independent reader (libarchive): when the
// extraction without the filter succeeds, every file it wrote under the name
// of an entry that reader finds intact holds that entry's bytes, and one of
// an entry it finds damaged begins with what it delivered before the damage.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "archive/EntryName.h"
#include "archive/ExtractZip.h"
#include "archive/UnpackLimits.h"
#include "archive/ZipArchive.h"
#include "fuzz/support/Finding.h"
#include "fuzz/support/GuardedHost.h"
#include "fuzz/support/IndependentZipReader.h"
#include "fuzz/support/ScratchFolder.h"
#include "platform/LinuxHost.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::Finding;

// The destination lies a few levels down, so that an entry climbing out of
// it lands somewhere the listing sees.
const char* const kDestination = "outer/middle/inner/stage";

bool IsAllowed(const std::string& line) {
  const std::string name = line.substr(0, line.find(' '));
  return name == "archive.lmf" || name == "outer" || name == "outer/middle" || name == "outer/middle/inner" ||
         name.rfind(std::string(kDestination), 0) == 0;
}

void CheckFilteredFiles(const fs::path& destination) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(destination)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = entry.path().lexically_relative(destination).generic_string();
    if (relative.find("CALDEF.xml") == std::string::npos && relative.find("CAP.xml") == std::string::npos) {
      Finding("the filter let through " + relative);
    }
  }
}

// Names the comparison can place without knowing the extraction's rules:
// plain ASCII paths with no separator doubled, no "." or ".." parts.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (const char c : name) {
    if (c < 0x21 || c > 0x7E || c == '\\' || c == ':') return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CompareWithIndependentReader(const std::uint8_t* data, std::size_t size, const fs::path& destination) {
  // The extraction's own bound on what an archive may unpack.
  const fuzz_support::IndependentReading reading =
      fuzz_support::ReadIndependently(data, size, archive_detail::kMaxUnpackedBytes);
  std::map<std::string, int> occurrences;
  for (const auto& entry : reading.entries) ++occurrences[entry.name];
  for (const auto& entry : reading.entries) {
    if (!entry.regularFile || !IsPlainName(entry.name) || occurrences[entry.name] != 1) continue;
    // The readers may name an entry differently (one by its directory
    // record, the other by its local header); only a file of the same name
    // can be compared.
    const fs::path file = destination / entry.name;
    if (!fs::is_regular_file(fs::symlink_status(file))) continue;
    const std::string written = ReadWhole(file);
    if (!entry.damaged && written != entry.data) {
      Finding("entry unpacked with other bytes than the independent reader's: " + entry.name);
    }
    // Where that reader stops at damage, what it delivered up to there must
    // still be what was written. (It is stricter about the framing than the
    // extraction needs to be: a stream that has given all its bytes, which
    // match the recorded size and checksum, but does not end properly.)
    if (entry.damaged && written.compare(0, entry.data.size(), entry.data) != 0) {
      Finding("entry unpacked with other bytes than the independent reader delivered before the damage it "
              "reports: " + entry.name);
    }
  }
}

// For every path the extraction would make a file at for an entry (the
// destination as passed, "/" and the entry's name), the largest unpacked size
// an entry of that name declares in the central directory.
std::map<std::string, std::uint64_t> DeclaredSizes(platform::Host& host, const std::string& archive,
                                                   const std::string& destination) {
  std::map<std::string, std::uint64_t> declared;
  const archive_detail::ZipArchive zip(host, archive, archive_detail::kMaxEntries);
  if (!zip.IsOpen()) return declared;
  archive_detail::ZipEntryRecord record;
  for (std::uint64_t index = 0; index < zip.EntryCount() && zip.ReadRecord(index, record); ++index) {
    const std::string path =
        destination + "/" + archive_detail::EntryNameInLocale(record.storedName, record.unicodeName);
    declared[path] = std::max(declared[path], record.size);
  }
  return declared;
}

void CheckWrittenBytes(const fuzz_support::GuardedHost& host, const std::map<std::string, std::uint64_t>& declared) {
  std::uint64_t total = 0;
  for (const auto& file : host.madeFiles()) {
    const auto entry = declared.find(file.path);
    if (file.written > (entry == declared.end() ? 0 : entry->second)) {
      Finding("more bytes written than the entry declares: " + file.path);
    }
    total += file.written;
  }
  if (total > archive_detail::kMaxUnpackedBytes) Finding("the archive unpacked more than an archive may");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = fuzz_support::Scratch().path();
  const fs::path archive = root / "archive.lmf";
  const fs::path destination = root / kDestination;
  // An extraction that wrote nothing leaves the empty destination for the
  // next one; the scratch folder is emptied only after one that did.
  static bool untouched = false;
  if (!untouched) {
    fuzz_support::Scratch().Empty();
    fs::create_directories(destination);
  }
  fuzz_support::WriteBytes(archive, data, size);
  platform::LinuxHost real(root.string(), 0);

  untouched = true;
  // As profile staging passes it: absolute, with a closing backslash.
  const std::string destinationAsPassed = destination.string() + "\\";
  const std::map<std::string, std::uint64_t> declared = DeclaredSizes(real, archive.string(), destinationAsPassed);
  for (const bool filter : {false, true}) {
    fuzz_support::GuardedHost host(real, {destination});
    const int result = ExtractZip(host, archive.string(), destinationAsPassed, filter);
    CheckWrittenBytes(host, declared);
    if (!host.Acted()) continue;
    untouched = false;
    if (result == 0 && !filter) CompareWithIndependentReader(data, size, destination);

    for (const std::string& line : fuzz_support::ListTree(root)) {
      if (!IsAllowed(line)) Finding("written outside the destination: " + line);
    }
    if (filter) CheckFilteredFiles(destination);
    fs::remove_all(root / "outer");
    fs::create_directories(destination);
  }
  return 0;
}
