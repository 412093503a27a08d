// The history of runs read back from the system log: which entries count
// (the journal's trusted fields against logger and other forgers), how the
// syslog files' lines are read, and the last runs per store.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/check/History.h"

namespace {

const std::string kRecord =
    R"(outcome=\"installed\" product=\"Lumora\" package=\"/srv/pkg\" store=\"/opt/l/Profile/HALVOR ONA\" )"
    R"(user=\"admin\" model=\"HQ270P\" before=\"2\" after=\"3\")";

std::string UserName(unsigned uid) { return uid == 0 ? "root" : uid == 1000 ? "admin" : "other"; }

// A journal line of the tool's identifier with `trusted` fields.
std::string JournalLine(const std::string& message, const std::string& trusted) {
  return R"({"__REALTIME_TIMESTAMP":"1714557601000000","SYSLOG_IDENTIFIER":"LumoraMonitorFileSetting",)"
         R"("MESSAGE":")" + message + "\"" + trusted + "}";
}

const std::string kTool = R"(,"_COMM":"LumoraMonitorFi","_EXE":"/usr/bin/LumoraMonitorFileSetting","_UID":"1000","_PID":"42")";

TEST(HistoryTest, OnlyTheJournalsOwnAttributionMakesAnEntryCount) {
  check::History history;
  const std::string lines[] = {
      JournalLine(kRecord, kTool),
      // logger under the tool's identifier
      JournalLine(kRecord, R"(,"_COMM":"logger","_EXE":"/usr/bin/logger","_UID":"1000")"),
      // a program of another name that renamed its process
      JournalLine(kRecord, R"(,"_COMM":"LumoraMonitorFi","_EXE":"/home/x/fake","_UID":"1000")"),
      // the tool's name, but run by another user than the record names
      JournalLine(kRecord, R"(,"_COMM":"LumoraMonitorFi","_EXE":"/tmp/LumoraMonitorFileSetting","_UID":"1001")"),
      // the process had ended before the journal looked: counted, unattributed
      JournalLine(kRecord, R"(,"_UID":"1000")"),
      // no record of the tool's
      JournalLine("hello", kTool),
      // another identifier, and no JSON at all
      R"({"SYSLOG_IDENTIFIER":"other","MESSAGE":"x"})",
      "-- No entries --",
  };
  for (const std::string& line : lines) check::TakeJournalLine(line, UserName, history);
  ASSERT_EQ(history.entries.size(), 2u);
  EXPECT_TRUE(history.entries[0].attributed);
  EXPECT_EQ(history.entries[0].pid, "42");
  EXPECT_EQ(history.entries[0].record.models.at(0).after, "3");
  EXPECT_FALSE(history.entries[1].attributed);
  EXPECT_EQ(history.forged, 3u);
  EXPECT_EQ(history.unreadable, 1u);
  history.source = "journal";
  history.tellsWriter = true;
  const std::string text = check::HistoryText(history, check::kRunsPerStore);
  EXPECT_NE(text.find("3 that it attributes to another program or user"), std::string::npos) << text;
  EXPECT_NE(text.find("HQ270P: ProfileVersion 2 -> 3"), std::string::npos) << text;
}

TEST(HistoryTest, SyslogLinesOfEitherTimeFormatAreRead) {
  check::History history;
  const std::string record =
      R"(outcome="failed" product="Tessaro Hub" package="/p" store="/opt/t/Profile/HALVOR ONA" user="root" )"
      R"(step="InstallProfiles" code="model-not-swapped" object="/opt/t/Profile/HALVOR ONA/A" )"
      R"(reason="Operation not permitted")";
  check::TakeSyslogLine("2024-05-01T10:00:01.123456+02:00 host LumoraMonitorFileSetting[7]: " + record, history);
  check::TakeSyslogLine("May  1 10:00:02 host LumoraMonitorFileSetting[8]: " + record, history);
  check::TakeSyslogLine("May  1 10:00:03 host LumoraMonitorFileSettingX[9]: " + record, history);
  check::TakeSyslogLine("May  1 10:00:04 host LumoraMonitorFileSetting[x]: " + record, history);
  check::TakeSyslogLine("May  1 10:00:05 host LumoraMonitorFileSetting[10]: forged text", history);
  ASSERT_EQ(history.entries.size(), 2u);
  EXPECT_EQ(history.entries[0].time, "2024-05-01 10:00:01");
  EXPECT_EQ(history.entries[1].time, "May  1 10:00:02");
  EXPECT_EQ(history.entries[1].pid, "8");
  EXPECT_EQ(history.entries[1].record.reason, "Operation not permitted");
  EXPECT_FALSE(history.entries[1].attributed);
  EXPECT_EQ(history.unreadable, 1u);
}

TEST(HistoryTest, KeepsTheLastRunsOfEachStoreNewestLast) {
  check::History history;
  const auto add = [&history](const std::string& product, const std::string& store, int number) {
    check::HistoryEntry entry;
    entry.pid = std::to_string(number);
    entry.record.product = product;
    entry.record.store = store;
    history.entries.push_back(entry);
  };
  for (int i = 1; i <= 12; ++i) add("Lumora", "/a", i);
  add("Tessaro Hub", "/a", 13);  // the same store, the other product: a group of its own
  add("Lumora", "/b", 14);
  add("Lumora", "/a", 15);
  const auto groups = check::LastRuns(history, 10);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].front()->record.product, "Tessaro Hub");
  EXPECT_EQ(groups[1].front()->record.store, "/b");
  ASSERT_EQ(groups[2].size(), 10u);
  EXPECT_EQ(groups[2].front()->pid, "4");
  EXPECT_EQ(groups[2].back()->pid, "15");
}

// Where the tool's programs are known, a copy of any program under the
// tool's name (run by the user the record names) counts for nothing.
TEST(HistoryTest, OnlyTheToolsOwnProgramIsTheWriterWhereItIsKnown) {
  check::History history;
  history.toolPrograms = {"/usr/bin/LumoraMonitorFileSetting"};
  check::TakeJournalLine(JournalLine(kRecord, kTool), UserName, history);
  check::TakeJournalLine(
      JournalLine(kRecord, R"(,"_COMM":"LumoraMonitorFi","_EXE":"/tmp/LumoraMonitorFileSetting","_UID":"1000")"),
      UserName, history);
  EXPECT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(history.forged, 1u);
}

// What a log line holds reaches the terminal as text: no control character
// of an entry moves the cursor or begins a line; a line is the tool's only
// where its tag follows the time and the host; its figures are figures.
TEST(HistoryTest, ALogLineCannotSteerTheTerminalNorPassForARecord) {
  check::History history;
  history.source = "/var/log/syslog";
  const std::string record = "outcome=\"installed\" product=\"Lumora\" package=\"/p\x1b[2J\" store=\"/s\" "
                             "user=\"root\" model=\"M\x0a  Dec 13  installed\" before=\"1\" after=\"2\"";
  check::TakeSyslogLine("May  1 10:00:02 host LumoraMonitorFileSetting[8]: " + record, history);
  check::TakeSyslogLine("May  1 10:00:03 host other: LumoraMonitorFileSetting[9]: " + record, history);
  check::TakeSyslogLine("May  1 10:00:04 host LumoraMonitorFileSetting[10]: outcome=\"installed\" "
                        "product=\"Lumora\" store=\"/s\" user=\"root\" more_models=\"-5\"",
                        history);
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(history.unreadable, 2u);
  const std::string text = check::HistoryText(history, check::kRunsPerStore);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("/p\\x1b[2J"), std::string::npos) << text;
  EXPECT_NE(text.find("M\\x0a  Dec 13  installed: ProfileVersion 1 -> 2"), std::string::npos) << text;
}

}  // namespace
