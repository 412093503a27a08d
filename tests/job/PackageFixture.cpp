/*
 * Builds a throwaway package, records and install folders for job tests, writes descriptions,
 * monitor files, staged models and installed models into them, and reads folders back as
 * comparable trees. The host is a recording wrapper around a Linux host reading product records
 * from the records folder, which tests query for calls and use to fail operations. RegisterProduct
 * writes the record that tells a job its install location, so it comes before MakeJob in most
 * tests.
 */
#include "tests/job/PackageFixture.h"

#include <algorithm>
#include <stdexcept>

#include "job/HostProduct.h"
#include "platform/Host.h"
#include "tools/MonitorFileFormat.h"

namespace job_testing {
namespace {

namespace fs = std::filesystem;

// Returns the path it made, so folders can be created while the members holding them are
// initialized.
fs::path MadeFolder(const fs::path& path) {
  fs::create_directories(path);
  return path;
}

}  // namespace

// Iterating with an error code makes a missing or unreadable folder give an empty tree instead of
// throwing.
Tree ReadTree(const fs::path& folder) {
  Tree tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Generic strings use "/" whatever the platform, so expected trees are written as
    // "sub/data.bin".
    const std::string relative = fs::relative(it->path(), folder).generic_string();
    // The lock files runs leave in the folders they lock are theirs to leave.
    if (it->path().filename() == platform::kLockFileName) continue;
    // Real folders map to no content; a link to a folder is not descended into and is read as an
    // entry of its own.
    if (it->is_directory() && !it->is_symlink()) {
      tree[relative] = std::nullopt;
    } else {
      tree[relative] = testing_support::ReadFile(it->path());
    }
  }
  return tree;
}

// Only the folder's own entries, sorted so comparisons do not depend on listing order; a missing
// folder yields none.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    if (it->path().filename() == platform::kLockFileName) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<testing_support::ZipEntry> ModelEntries(const std::vector<ModelFiles>& models) {
  std::vector<testing_support::ZipEntry> entries;
  for (const ModelFiles& model : models) {
    // A folder entry with a trailing slash comes before the model's files, so each model appears
    // as a folder in the archive.
    entries.push_back({model.name + "/", "", 0});
    for (const auto& [path, content] : model.files) entries.push_back({model.name + "/" + path, content, 8});
  }
  return entries;
}

// The montype.xml text of an installed model, carrying only its profile version.
std::string MonitorType(int profileVersion) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MonitorType>\n  <ProfileVersion>" +
         std::to_string(profileVersion) + "</ProfileVersion>\n</MonitorType>\n";
}

PackageFixture::PackageFixture()
    : package_(MadeFolder(root_ / "package")),
      records_(MadeFolder(root_ / "records")),
      install_(MadeFolder(root_ / "install")),
      currentDirectory_(package_),
      linuxHost(records_.string(), 0),
      host(linuxHost) {}

// The record points the main product at the fixture's install folder with the given version
// string.
void PackageFixture::RegisterProduct(int mainProduct, const std::string& version) {
  WriteRecord(mainProduct, "InstalledProductName=Host\nInstallLocation=" + InstallLocation() +
                               "\nVersionString=" + version + "\n");
}

void PackageFixture::WriteRecord(int mainProduct, const std::string& text) {
  // Records are files named by the product code for the given product, in the records folder the
  // host was given.
  testing_support::WriteFile(records_ / (std::string(job::ProductCode(mainProduct)) + ".record"), text);
}

void PackageFixture::WriteDescription(const std::string& body) {
  // Bodies hold only the elements; the XML declaration and the root element are added around them.
  testing_support::WriteFile(package_ / "LumoraMonitorFileInfo.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LumoraMonitorFileInfo>\n" +
                                 body + "\n</LumoraMonitorFileInfo>\n");
}

void PackageFixture::WriteMonitorFile(const std::string& src,
                                      const std::vector<testing_support::ZipEntry>& entries) {
  const std::optional<std::string> monitorFile = WrapInMonitorFile(testing_support::BuildZip(entries));
  // WrapInMonitorFile gives none for an archive it cannot wrap; failing loudly keeps a test from
  // running on a missing file.
  if (!monitorFile) throw std::runtime_error("archive too large for a monitor file: " + src);
  testing_support::WriteFile(package_ / src, *monitorFile);
}

void PackageFixture::WriteMonitorFile(const std::string& src, const std::vector<ModelFiles>& models) {
  WriteMonitorFile(src, ModelEntries(models));
}

void PackageFixture::WriteStagedModel(const std::string& profile, const ModelFiles& model) {
  // The model folder is made even when the model lists no files, so an empty model still exists as
  // a folder.
  fs::create_directories(package_ / profile / model.name);
  for (const auto& [path, content] : model.files) {
    testing_support::WriteFile(package_ / profile / model.name / path, content);
  }
}

void PackageFixture::InstallModel(const std::string& model, int profileVersion,
                                  const std::map<std::string, std::string>& files) {
  // Every installed model gets montype.xml, so even one installed with no files is a folder
  // holding that one file.
  testing_support::WriteFile(StoredModel(model) / "montype.xml", MonitorType(profileVersion));
  for (const auto& [path, content] : files) testing_support::WriteFile(StoredModel(model) / path, content);
}

}  // namespace job_testing
