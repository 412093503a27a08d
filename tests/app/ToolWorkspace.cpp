/*
 * Builds a throwaway folder in which the built tool runs against a package folder and a records
 * folder, and holds the helpers the app tests use to build expected output. The constructor makes
 * both folders. Register, InstallMain and InstallSecond write product records, while
 * WritePackageInfo and WriteMonitorFile fill the package. Run or CheckThenRun then start the tool
 * there, with an environment built on the records folder. FilesBelow, the box builders and
 * WithRecords shape the results that runs are compared with.
 */
#include "tests/app/ToolWorkspace.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Host.h"
#include "tests/app/CheckAgreement.h"
#include "tools/MonitorFileFormat.h"

namespace app_testing {

// root_ can be taken from temp_ here only because temp_ is declared before root_, and so is
// constructed first.
ToolWorkspace::ToolWorkspace() : root_(temp_.path()) {
  std::filesystem::create_directories(package());
  std::filesystem::create_directories(records());
}

void ToolWorkspace::Register(const std::string& productCode, const std::string& lines) {
  // Each record is <productCode>.record in the records folder, with InstalledProductName always on
  // the first line and the caller's lines after it, each ending in its own newline as the callers'
  // lines do.
  testing_support::WriteFile(records() / (productCode + ".record"),
                             "InstalledProductName=Product\n" + lines);
}

// The product's installer makes its install location; the tool never does.
void ToolWorkspace::InstallMain() {
  // The folder is made before the record that names it, and InstallLocation carries a trailing
  // "/", so the record never points at a missing folder.
  std::filesystem::create_directories(root_ / "lumora");
  Register(kMainProductCode,
           "InstallLocation=" + (root_ / "lumora").string() + "/\nVersionString=8.2.1\n");
}

void ToolWorkspace::InstallSecond() {
  std::filesystem::create_directories(root_ / "tessaro");
  Register(kSecondProductCode,
           "InstallLocation=" + (root_ / "tessaro").string() + "/\nVersionString=3.0.7\n");
}

void ToolWorkspace::WritePackageInfo(const std::string& xml) {
  testing_support::WriteFile(package() / "LumoraMonitorFileInfo.xml", xml);
}

void ToolWorkspace::WriteMonitorFile(const std::string& name,
                                     const std::vector<testing_support::ZipEntry>& entries) {
  const auto monitorFile = WrapInMonitorFile(testing_support::BuildZip(entries));
  // No value from WrapInMonitorFile means the archive did not fit; throwing stops the test instead
  // of leaving the package without this file.
  if (!monitorFile.has_value()) throw std::runtime_error("fixture archive too large");
  testing_support::WriteFile(package() / name, *monitorFile);
}

void ToolWorkspace::WriteStandardPackage() {
  WritePackageInfo(R"(<?xml version="1.0" encoding="UTF-8"?>
<LumoraMonitorFileInfo>
  <profile name="P" src="P.lmf"/>
  <model name="A" version="2" profile="P"/>
  <model name="Z" version="1" profile="P">
    <supportversion software="Lumora" min="9.0.0"/>
  </model>
</LumoraMonitorFileInfo>
)");
  // The third field 0 gives CAP.xml method 0 (stored), while the other entries keep the builder's
  // default method.
  WriteMonitorFile("P.lmf", {{"A/montype.xml", "<M><ProfileVersion>2</ProfileVersion></M>"},
                             {"A/CALDEF.xml", "<CalDef/>"},
                             {"A/CAP.xml", "<Cap/>", 0},
                             {"A/extra.icc", "icc"},
                             {"Z/montype.xml", "<M><ProfileVersion>1</ProfileVersion></M>"},
                             {"Z/CALDEF.xml", "<CalDef/>"}});
}

std::vector<std::string> ToolWorkspace::Environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> environment = BaseEnvironment(records());
  // The caller's entries are appended after the base ones, so none of the base entries is removed
  // from the list.
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

ToolRun ToolWorkspace::Run(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extra) const {
  return RunProgram(ToolPath(), arguments, package(), Environment(extra));
}

ToolRun ToolWorkspace::CheckThenRun(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& extra) const {
  // root_ goes along so that the check is held to leaving the whole workspace as it was, with the
  // records and install folders included.
  return app_testing::CheckThenRun(arguments, package(), Environment(extra), root_);
}

std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // The error_code forms stop the loop instead of throwing: a missing folder sets error at once,
  // and the result is empty.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // The lock files runs leave in the folders they lock are theirs to leave.
    if (it->path().filename() == platform::kLockFileName) continue;
    if (it->is_regular_file()) files.push_back(it->path().lexically_relative(folder).string());
  }
  // Sorting makes the list independent of the order in which the folder is walked, so it can be
  // compared with a fixed list.
  std::sort(files.begin(), files.end());
  return files;
}

std::string InformationBox(const std::string& text, const std::string& note) {
  // InformationBox("Done") gives "Lumora Monitor File: Information\nDone\n", and with the note "N"
  // it gives "...\nDone\nN\n".
  return "Lumora Monitor File: Information\n" + text + "\n" + (note.empty() ? "" : note + "\n");
}

std::string ErrorBox(const std::string& text, const std::string& note) {
  return "Lumora Monitor File: Error\n" + text + "\n" + (note.empty() ? "" : note + "\n");
}

std::string WithRecords(std::string text, const std::filesystem::path& records) {
  const std::size_t at = text.find("{records}");
  // 9 is the length of "{records}", and only the first occurrence is replaced: with records "/r",
  // "(...{records})" becomes "(.../r)".
  if (at != std::string::npos) text.replace(at, 9, records.string());
  return text;
}

}  // namespace app_testing
