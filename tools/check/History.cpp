#include "tools/check/History.h"

#include <algorithm>
#include <ctime>
#include <regex>
#include <map>
#include <utility>

#include "tools/check/JournalLine.h"

namespace check {
namespace {

// Far beyond the longest record the tool writes, with its time and host.
constexpr std::size_t kMostRecordBytes = 8192;

// The journal's time stamp (microseconds since the epoch) as local time.
std::string LocalTime(const std::string& microseconds) {
  if (microseconds.empty() || microseconds.size() > 19 ||
      microseconds.find_first_not_of("0123456789") != std::string::npos) {
    return "";
  }
  const std::time_t seconds = static_cast<std::time_t>(std::stoull(microseconds) / 1000000);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) > 0 ? text : "";
}

// The final name of a path.
std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Field(const std::map<std::string, std::string>& fields, const char* name) {
  const auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

}  // namespace

void TakeJournalLine(std::string_view line, const std::function<std::string(unsigned)>& userName,
                     History& history) {
  std::map<std::string, std::string> fields;
  if (!ParseJournalLine(line, fields) || Field(fields, "SYSLOG_IDENTIFIER") != kLogIdentifier) return;
  HistoryEntry entry;
  if (!app::ParseRecord(Field(fields, "MESSAGE"), entry.record)) {
    ++history.unreadable;
    return;
  }
  // Only journald sets the fields that begin with "_": the program that
  // wrote (its command name, cut to 15 bytes, and its executable) and its
  // user. logger, or any program, can take the tool's identifier, but not
  // these.
  const std::string command = Field(fields, "_COMM");
  const std::string executable = Field(fields, "_EXE");
  const std::string uid = Field(fields, "_UID");
  // Anyone may copy a program under the tool's name: where the tool's own
  // programs are known, only they count.
  const bool notTheTool =
      !executable.empty() && !history.toolPrograms.empty() &&
      std::find(history.toolPrograms.begin(), history.toolPrograms.end(), executable) == history.toolPrograms.end();
  const bool otherProgram = (!command.empty() && command != kLogIdentifier.substr(0, 15)) ||
                            (!executable.empty() && FileName(executable) != kLogIdentifier) || notTheTool;
  const bool otherUser = uid.empty() || uid.size() > 9 || uid.find_first_not_of("0123456789") != std::string::npos ||
                         userName(static_cast<unsigned>(std::stoul(uid))) != entry.record.user;
  if (otherProgram || otherUser) {
    ++history.forged;
    return;
  }
  entry.attributed = !command.empty() && !executable.empty();
  const std::string microseconds = Field(fields, "__REALTIME_TIMESTAMP");
  entry.time = LocalTime(microseconds);
  if (!entry.time.empty()) entry.epochSeconds = std::to_string(std::stoull(microseconds) / 1000000);
  entry.pid = Field(fields, "_PID");
  history.entries.push_back(std::move(entry));
}

void TakeSyslogLine(std::string_view line, History& history) {
  // "<time> <host> LumoraMonitorFileSetting[<pid>]: <text>"
  std::string tag(" ");
  tag.append(kLogIdentifier).append("[");
  const std::size_t at = line.find(tag);
  if (at == std::string_view::npos) return;
  // The tool's records are short; the tag stands right after the time and
  // the host, never later in another program's text.
  static const std::regex kTimeAndHost(
      R"(([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}|[0-9]{4}-[0-9]{2}-[0-9]{2}T[^ ]+) [^ ]+)");
  if (line.size() > kMostRecordBytes || !std::regex_match(std::string(line.substr(0, at)), kTimeAndHost)) {
    ++history.unreadable;
    return;
  }
  const std::size_t pidStart = at + tag.size();
  const std::size_t pidEnd = line.find("]: ", pidStart);
  if (pidEnd == std::string_view::npos || pidEnd == pidStart || pidEnd - pidStart > 10) return;
  for (std::size_t i = pidStart; i < pidEnd; ++i) {
    if (line[i] < '0' || line[i] > '9') return;
  }
  const std::size_t hostStart = line.rfind(' ', at == 0 ? 0 : at - 1);
  HistoryEntry entry;
  if (!app::ParseRecord(line.substr(pidEnd + 3), entry.record)) {
    ++history.unreadable;
    return;
  }
  std::string time(line.substr(0, hostStart == std::string_view::npos ? 0 : hostStart));
  // An RFC 3339 stamp shown as the journal's are: its fraction and zone left out.
  if (time.size() >= 19 && time[4] == '-' && time[10] == 'T') {
    time[10] = ' ';
    time.resize(19);
  }
  entry.time = std::move(time);
  entry.pid = std::string(line.substr(pidStart, pidEnd - pidStart));
  history.entries.push_back(std::move(entry));
}

std::vector<std::vector<const HistoryEntry*>> LastRuns(const History& history, std::size_t perStore) {
  std::map<std::pair<std::string, std::string>, std::vector<const HistoryEntry*>> byStore;
  std::vector<std::pair<std::string, std::string>> order;  // by newest entry, oldest first
  for (const HistoryEntry& entry : history.entries) {
    const std::pair<std::string, std::string> key{entry.record.store, entry.record.product};
    std::vector<const HistoryEntry*>& runs = byStore[key];
    runs.push_back(&entry);
    if (runs.size() > perStore) runs.erase(runs.begin());
    std::erase(order, key);
    order.push_back(key);
  }
  std::vector<std::vector<const HistoryEntry*>> groups;
  for (const auto& key : order) groups.push_back(byStore[key]);
  return groups;
}

}  // namespace check
