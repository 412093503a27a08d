// The run's own account: the tool's run sequence with its real job over the
// test double, whose system log is a list, and the account listening to
// what the run explains, as the tool's main sets it up.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/AccountRecord.h"
#include "app/RunAccount.h"
#include "app/ToolSequence.h"
#include "job/MonitorFileJob.h"
#include "platform/LinuxHost.h"
#include "platform/testing/TestHost.h"
#include "tests/app/ToolWorkspace.h"

namespace app_testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Models N (new in the store) and R (installed at ProfileVersion 1,
// replaced by 2), both for any product version. `newName` may be given in
// place of N, as the package description writes it (`xmlName`).
void WriteNewAndReplaced(ToolWorkspace& workspace, const std::string& newName = "N",
                         const std::string& xmlName = "N") {
  workspace.WritePackageInfo(R"(<?xml version="1.0" encoding="UTF-8"?>
<LumoraMonitorFileInfo>
  <profile name="P" src="P.lmf"/>
  <model name=")" + xmlName + R"(" version="3" profile="P"/>
  <model name="R" version="2" profile="P"/>
</LumoraMonitorFileInfo>
)");
  workspace.WriteMonitorFile("P.lmf", {{newName + "/montype.xml", "<M><ProfileVersion>3</ProfileVersion></M>"},
                                       {newName + "/CALDEF.xml", "<CalDef/>"},
                                       {"R/montype.xml", "<M><ProfileVersion>2</ProfileVersion></M>"},
                                       {"R/CALDEF.xml", "<CalDef/>"}});
  testing_support::WriteFile(workspace.mainStore() / "R/montype.xml", "<M><ProfileVersion>1</ProfileVersion></M>");
}

class RunAccountTest : public testing::Test {
 protected:
  RunAccountTest() { workspace_.InstallMain(); }

  // Runs the tool quietly (/q and `switches`) in the package folder; the
  // records it wrote to the system log.
  std::vector<platform::TestHost::LogRecord> Run(const std::vector<std::string>& switches = {},
                                                 const std::string& refusedOperation = "",
                                                 const std::string& refusedPath = "") {
    const testing_support::CurrentDirectoryScope scope(workspace_.package());
    platform::LinuxHost real(workspace_.records().string(), 0);
    platform::TestHost host(real);
    host.exchangeUnsupported = exchangeUnsupported_;
    app::RunAccount account(host, "operator", "admin");
    real.SetExplanationSink([&account](const platform::Explanation& e) { account.Take(e); });
    if (!refusedOperation.empty()) {
      host.FailOperation(refusedOperation, refusedPath);
      host.refusalCause = "Operation not permitted";
    }
    std::vector<std::string> arguments = {"LumoraMonitorFileSetting", "/q"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    app::RunToolSequence<MonitorFileJob>(host, static_cast<int>(argv.size()), argv.data());
    return host.systemLog;
  }

  // The record's fields by key (a model's three as "model:<name>" -> "before after").
  static std::map<std::string, std::string> Fields(const std::string& text) {
    Pairs pairs;
    EXPECT_TRUE(app::ParsePairs(text, pairs)) << text;
    std::map<std::string, std::string> fields;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].first == "model" && i + 2 < pairs.size()) {
        fields["model:" + pairs[i].second] = pairs[i + 1].second + " " + pairs[i + 2].second;
        i += 2;
      } else {
        fields[pairs[i].first] = pairs[i].second;
      }
    }
    return fields;
  }

  std::string Store() const { return workspace_.mainStore().string(); }

  ToolWorkspace workspace_;
  bool exchangeUnsupported_ = false;
};

TEST_F(RunAccountTest, AnInstallingRunWritesOneRecordAndAnUpToDateRunNone) {
  WriteNewAndReplaced(workspace_);
  const auto first = Run();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(first[0].failure);
  EXPECT_EQ(first[0].text.find('\n'), std::string::npos);
  const std::map<std::string, std::string> expected = {
      {"outcome", "installed"}, {"product", "Lumora"},   {"package", workspace_.package().string()},
      {"store", Store()},        {"user", "operator"},    {"sudo_user", "admin"},
      {"model:N", "none 3"},     {"model:R", "1 2"}};
  EXPECT_EQ(Fields(first[0].text), expected);

  // Everything up to date now: the run changes nothing and says nothing.
  EXPECT_TRUE(Run().empty());
}

TEST_F(RunAccountTest, AFailedInstallNamesTheStepTheObjectAndTheSystemsReason) {
  WriteNewAndReplaced(workspace_);
  // Without an atomic exchange the model's folder is renamed aside first,
  // and that is refused.
  exchangeUnsupported_ = true;
  const auto records = Run({}, "Rename", "HALVOR ONA\\R");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].failure);
  const auto fields = Fields(records[0].text);
  EXPECT_EQ(fields.at("outcome"), "failed");
  EXPECT_EQ(fields.at("step"), "InstallProfiles");
  EXPECT_EQ(fields.at("code"), "model-not-swapped");
  EXPECT_EQ(fields.at("object"), Store() + "/R");
  EXPECT_EQ(fields.at("reason"), "Operation not permitted");
  // N, first in the catalogue, went in before R failed.
  EXPECT_EQ(fields.at("model:N"), "none 3");
  EXPECT_EQ(fields.count("model:R"), 0u);
}

TEST_F(RunAccountTest, AnExtractOnlyRunWritesOnlyWhenItFails) {
  WriteNewAndReplaced(workspace_);
  EXPECT_TRUE(Run({"/ec"}).empty());
  std::filesystem::remove_all(workspace_.package() / "P");
  const auto records = Run({"/ec"}, "CreateFile", "P.lmf.zip");
  ASSERT_EQ(records.size(), 1u);
  const auto fields = Fields(records[0].text);
  EXPECT_EQ(fields.at("step"), "StageProfiles");
  EXPECT_EQ(fields.at("reason"), "Operation not permitted");
  EXPECT_EQ(fields.at("object"), (workspace_.package() / "P/P.lmf.zip").string());
}

// A package's model name can forge neither a field nor a line: it comes
// back whole, and the record keeps its own fields.
TEST_F(RunAccountTest, AHostileModelNameStaysInsideItsValue) {
  const std::string hostile = "N\" outcome=\"failed\" user=\"root";
  WriteNewAndReplaced(workspace_, hostile, "N&quot; outcome=&quot;failed&quot; user=&quot;root");
  const auto records = Run();
  ASSERT_EQ(records.size(), 1u);
  app::AccountRecord record;
  ASSERT_TRUE(app::ParseRecord(records[0].text, record)) << records[0].text;
  EXPECT_FALSE(record.failed);
  EXPECT_EQ(record.user, "operator");
  ASSERT_EQ(record.models.size(), 2u);
  EXPECT_EQ(record.models[0].name, hostile);
  EXPECT_EQ(record.models[0].after, "3");

  // A name with a line break (a folder name like any other) leaves a record
  // of one line that gives the name back whole.
  std::filesystem::remove_all(workspace_.mainStore());
  const std::string broken = "N\nuser=\"root\"";
  WriteNewAndReplaced(workspace_, broken, "N&#10;user=&quot;root&quot;");
  const auto second = Run();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text.find('\n'), std::string::npos);
  ASSERT_TRUE(app::ParseRecord(second[0].text, record)) << second[0].text;
  EXPECT_EQ(record.user, "operator");
  ASSERT_EQ(record.models.size(), 2u);
  EXPECT_EQ(record.models[0].name, broken);
}

TEST(AccountRecordTest, EscapesWhatCouldBreakALineAndBoundsTheRecord) {
  // Quote, backslash, C0 and C1 controls, a line separator and a byte that
  // is no UTF-8 are escaped; other text stays as it is.
  EXPECT_EQ(app::EscapeValue("a\"b\\c\nd\x7f" "\xc2\x85" "\xe2\x80\xa8" "\xff" "ü"),
            "a\\\"b\\\\c\\x0ad\\x7f\\xc2\\x85\\xe2\\x80\\xa8\\xffü");
  app::AccountRecord record;
  record.product = "Tessaro Hub";
  record.store = std::string(1000, 's');
  for (int i = 0; i < 100; ++i) record.models.push_back({"model" + std::to_string(i), "1", "unreadable"});
  const std::string text = app::FormatRecord(record);
  EXPECT_LE(text.size(), app::kRecordLimit);
  app::AccountRecord back;
  ASSERT_TRUE(app::ParseRecord(text, back)) << text;
  EXPECT_EQ(back.store, std::string(app::kValueLimit - 3, 's') + "...");
  EXPECT_EQ(back.models.size() + back.modelsLeftOut, 100u);
  EXPECT_GT(back.modelsLeftOut, 0u);
  // Text that is not exactly the format is no record.
  for (const char* text : {"outcome=\"installed\" product=\"Lumora\" extra", "outcome=\"installed\"  product=\"L\"",
                           "outcome=\"installed\" product=\"L\\n\"", "outcome=\"installed\" product=\"L\" user=\"a\" user=\"b\"",
                           "outcome=\"installed\" product=\"L\" model=\"M\" before=\"1\""}) {
    EXPECT_FALSE(app::ParseRecord(text, back)) << text;
  }
}

}  // namespace
}  // namespace app_testing
