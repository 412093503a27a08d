#include "tools/check/Surroundings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "job/HostProduct.h"
#include "job/ProfileStore.h"
#include "platform/NativePath.h"
#include "platform/ProductRecords.h"
#include "tools/check/Texts.h"

namespace check {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

void Note(Report& report, const char* code, std::string object, std::string detail = "") {
  report.surroundings.push_back(Line{KindOf(code), code, std::move(object), std::move(detail), "", "", "", ""});
}

// Lines that set a property with blanks around "=", which the tool reads as
// a property named with a trailing blank. True when one of them is meant to
// set `property`: the blanks are then why the record is not taken.
bool NoteSpacedLines(Report& report, const std::string& path, const std::string& property) {
  std::string text;
  if (!platform::ReadRecordFile(path, text)) return false;
  std::istringstream lines(text);
  std::string line;
  bool meant = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    const bool blankBefore = equals > 0 && (line[equals - 1] == ' ' || line[equals - 1] == '\t');
    const bool blankAfter = equals + 1 < line.size() && (line[equals + 1] == ' ' || line[equals + 1] == '\t');
    if (!blankBefore && !blankAfter) continue;
    Note(report, "record-spaced", path, line);
    const std::size_t end = line.find_last_not_of(" \t", equals == 0 ? 0 : equals - 1);
    meant = meant || (end != std::string::npos && line.substr(0, end + 1) == property);
  }
  return meant;
}

// The nearest folder that exists, from `path` up.
std::string ExistingFolder(std::string path) {
  while (!path.empty()) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return path;
    const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash == std::string::npos) return "";
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return path;
}

void NoteAccess(Report& report, const char* allowed, const char* denied, const std::string& folder) {
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
    report.access.push_back(Line{KindOf(allowed), allowed, folder, "", "", "", "", ""});
  } else {
    // A read-only mount or an attribute refuses root as well: no owner or
    // sudo helps there.
    const char* code = errno == EROFS || errno == EPERM ? "access-refused-by-system" : denied;
    report.access.push_back(Line{KindOf(code), code, folder, std::strerror(errno), "", "", "", ""});
  }
}

}  // namespace

void DescribeRecords(platform::Host& host, bool extractOnly, Report& report) {
  const std::string folder = platform::RecordsFolderFromEnvironment();
  std::error_code error;
  const bool folderExists = std::filesystem::is_directory(folder, error);
  const char* const named = std::getenv("LUMORA_PRODUCT_RECORDS");
  if (!folderExists) {
    Note(report, named != nullptr && *named != '\0' ? "records-folder-missing" : "records-folder-absent", folder);
  }
  bool anyInstalled = false;
  for (const int main : {1, 0}) {
    const std::string code = job::ProductCode(main);
    const std::string word = job::ProductWord(main);
    const std::string expected = code + ".record";
    const std::string path = folder + "/" + expected;
    if (host.QueryProductInfo(code, "InstalledProductName", nullptr, 0) == platform::kQuerySuccess) {
      anyInstalled = true;
      Note(report, "record-read", path, word);
      // A spaced line of another property is read as no such property: a
      // version of 0.0.0, say, with nothing else to tell why.
      NoteSpacedLines(report, path, "");
      std::string location;
      if (host.QueryProductInfo(code, "InstallLocation", &location, 260) != platform::kQuerySuccess) {
        Note(report, "record-without-location", path);
      } else if (!location.empty() && !std::filesystem::exists(platform::NativePath(location), error)) {
        Note(report, "install-location-absent", location, word);
      }
      continue;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 &&
        (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > platform::kRecordLimitBytes)) {
      Note(report, "record-not-a-file", path, word);
    } else if (std::filesystem::exists(path, error)) {
      // Blanks around "=" come first: removing them is all the record needs.
      if (!NoteSpacedLines(report, path, "InstalledProductName")) Note(report, "record-not-taken", path, word);
    } else {
      Note(report, "record-missing", path, word);
    }
    if (!folderExists) continue;
    // A file named almost so: another case, or the code without its braces.
    const std::string bare = Lower(code.substr(1, code.size() - 2));
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name != expected && Lower(name).find(bare) != std::string::npos) {
        Note(report, "record-near-miss", entry.path().string(), expected);
      }
    }
  }
  if (!anyInstalled && !extractOnly) Note(report, "no-product", folder);
}

void DescribeAccess(const std::string& packageFolder, Report& report) {
  NoteAccess(report, "access-package", "access-package-denied", packageFolder);
  for (const ProductRun& run : report.runs) {
    const bool installs = std::any_of(run.steps.begin(), run.steps.end(),
                                      [](const Step& step) { return step.name == "InstallProfiles"; });
    if (!installs || run.installLocation.empty()) continue;
    // Below an install location that does not exist no store is made: the
    // records and the run say so.
    struct stat location;
    if (::stat(platform::NativePath(run.installLocation).c_str(), &location) != 0 || !S_ISDIR(location.st_mode)) {
      continue;
    }
    const std::string store = platform::PlainNativePath(job::MakerFolder(run.installLocation));
    const std::string existing = ExistingFolder(store);
    if (existing.empty()) continue;
    if (existing == store) {
      NoteAccess(report, "access-store", "access-store-denied", store);
    } else {
      // The run makes the store: what counts is the folder it is made in.
      const bool may = ::faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
      const char* code = may ? "access-store-to-make" : "access-store-to-make-denied";
      report.access.push_back(Line{KindOf(code), code, store, existing, "", "", "", ""});
    }
  }
}

}  // namespace check
