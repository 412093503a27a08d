// Records that are not files: a records folder named by the environment may
// hold anything in a record's place. The tool and the check read a record
// only when it is a small regular file, and never wait on one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/app/CheckAgreement.h"
#include "tests/app/ToolProcess.h"
#include "tests/app/ToolWorkspace.h"

namespace {

namespace fs = std::filesystem;
using app_testing::ToolWorkspace;

TEST(HostileRecords, ARecordThatIsNoFileIsNotReadAndNothingWaitsOnIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a named pipe", [](const fs::path& record) { ASSERT_EQ(::mkfifo(record.c_str(), 0644), 0); }},
      {"a link to a device", [](const fs::path& record) { fs::create_symlink("/dev/zero", record); }},
      {"a 512 MiB sparse file",
       [](const fs::path& record) {
         testing_support::WriteFile(record, "InstalledProductName=Lumora\n");
         fs::resize_file(record, std::uintmax_t{512} << 20);
       }},
  };
  for (const Case& c : cases) {
    ToolWorkspace workspace;
    workspace.WriteStandardPackage();
    c.make(workspace.records() / (app_testing::kMainProductCode + ".record"));
    const auto environment = app_testing::BaseEnvironment(workspace.records());
    const auto start = std::chrono::steady_clock::now();
    const app_testing::ToolRun run = app_testing::RunProgram(app_testing::ToolPath(), {"/q"}, workspace.package(),
                                                             environment);
    EXPECT_EQ(run.status, 0) << c.name;  // no product installed: nothing to do
    const app_testing::ToolRun installed =
        app_testing::RunProgram(app_testing::CheckPath(), {"--installed"}, workspace.package(), environment);
    EXPECT_EQ(installed.status, 0) << c.name;
    const app_testing::ToolRun check =
        app_testing::RunProgram(app_testing::CheckPath(), {}, workspace.package(), environment);
    EXPECT_EQ(check.status, 0) << c.name << check.standardOutput;
    EXPECT_NE(check.standardOutput.find("not a regular file of at most 64 KiB"), std::string::npos) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
  }
}

}  // namespace
