/*
 * Builds package sources in memory the way their authors lay them out, writes them to disk and
 * reads them back, and runs the built packing program on them. A Tree maps each relative path to
 * its bytes, and a key ending in "/" stands for an empty folder. WriteTree and ReadTree both use
 * this form, so a written tree read back compares equal to the map it came from. Pack puts
 * "--check" and the check's path ahead of the caller's arguments, then runs the program with a
 * base environment, TMPDIR and any extra entries, in that order.
 */
#include "tests/pack/AuthorSource.h"

#include <cstdlib>
#include <random>

#include "tests/app/CheckAgreement.h"
#include "tests/support/TempFolder.h"

namespace pack_testing {

// The version goes in through std::to_string and is not checked, so MonitorType(2) gives
// "<ProfileVersion>2</ProfileVersion>" and a negative version passes through unchanged.
std::string MonitorType(int version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MonitorType>\n  <ProfileVersion>" +
         std::to_string(version) + "</ProfileVersion>\n</MonitorType>\n";
}

std::string Incompressible(std::size_t count, unsigned seed) {
  // std::mt19937 is fully specified by the standard, so the same seed and count give the same
  // bytes on every run and platform.
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  // Each byte takes the low 8 bits of one 32-bit draw.
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

Tree GoodSource() {
  // A's extra folder holds random bytes, so deflate cannot shrink that entry. Z has only a Lumora
  // range, and B has no supportversion at all.
  return {
      {"package.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<LumoraMonitorFileInfo>\n"
       "  <profile name=\"P\"/>\n"
       "  <profile name=\"Q\"/>\n"
       "  <model name=\"A\">\n"
       "    <supportversion software=\"Lumora\" min=\"8.0.0\" max=\"8.9.9\"/>\n"
       "    <supportversion software=\"Tessaro Hub\" min=\"3.0.0\"/>\n"
       "  </model>\n"
       "  <model name=\"Z\">\n"
       "    <supportversion software=\"Lumora\" min=\"9.0.0\"/>\n"
       "  </model>\n"
       "  <model name=\"B\"/>\n"
       "</LumoraMonitorFileInfo>\n"},
      {"P/A/montype.xml", MonitorType(2)},
      {"P/A/CALDEF.xml", "<CalibrationDefinition model=\"A\"/>\n"},
      {"P/A/CAP.xml", "<Capabilities model=\"A\"/>\n"},
      {"P/A/icons/A.icc", Incompressible(600, 1)},
      {"P/Z/montype.xml", MonitorType(1)},
      {"P/Z/CALDEF.xml", "<CalibrationDefinition model=\"Z\"/>\n"},
      {"P/Z/CAP.xml", "<Capabilities model=\"Z\"/>\n"},
      {"Q/B/montype.xml", MonitorType(5)},
      {"Q/B/CALDEF.xml", "<CalibrationDefinition model=\"B\"/>\n"},
      {"Q/B/CAP.xml", "<Capabilities model=\"B\"/>\n"},
  };
}

void WriteTree(const std::filesystem::path& root, const Tree& tree) {
  // Creating root first means an empty Tree still produces the folder.
  std::filesystem::create_directories(root);
  for (const auto& [path, bytes] : tree) {
    if (path.ends_with("/")) {
      std::filesystem::create_directories(root / path);
    } else {
      testing_support::WriteFile(root / path, bytes);
    }
  }
}

Tree ReadTree(const std::filesystem::path& root) {
  Tree tree;
  std::error_code error;
  // The error_code overloads end the walk at the first failure instead of throwing. A missing root
  // therefore yields an empty Tree.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Keys are relative to root, so root/P/A/CAP.xml becomes "P/A/CAP.xml", matching the keys
    // GoodSource uses.
    const std::string path = it->path().lexically_relative(root).string();
    if (it->is_regular_file()) {
      tree[path] = testing_support::ReadFile(it->path());
    } else if (it->is_directory() && std::filesystem::is_empty(it->path())) {
      tree[path + "/"] = "";
    }
  }
  return tree;
}

std::string PackPath() {
  // A non-empty LMFS_PACK environment variable overrides the path compiled in as LMFS_PACK_PATH.
  // An unset or empty one falls back to it.
  const char* other = std::getenv("LMFS_PACK");
  return other != nullptr && *other != '\0' ? other : LMFS_PACK_PATH;
}

app_testing::ToolRun Pack(const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder,
                          const std::filesystem::path& temporary,
                          const std::vector<std::string>& extra) {
  std::vector<std::string> withCheck{"--check", app_testing::CheckPath()};
  withCheck.insert(withCheck.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = app_testing::BaseEnvironment(folder / "no-records");
  // TMPDIR is set to the caller's folder, so a test can check afterwards that the run left nothing
  // there.
  environment.push_back("TMPDIR=" + temporary.string());
  environment.insert(environment.end(), extra.begin(), extra.end());
  return app_testing::RunProgram(PackPath(), withCheck, folder, environment);
}

}  // namespace pack_testing
