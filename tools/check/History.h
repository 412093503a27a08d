#pragma once

// The runs of the tool as the system log keeps them (its own account, see
// app/AccountRecord.h): read from the journal, or from the syslog files
// where there is no journal, the last runs per store, newest last.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AccountRecord.h"

namespace check {

// The identifier the tool writes its records under.
inline constexpr std::string_view kLogIdentifier = "LumoraMonitorFileSetting";
// How many runs per store (and product) the history shows.
inline constexpr std::size_t kRunsPerStore = 10;

struct HistoryEntry {
  std::string time;  // local time "YYYY-MM-DD HH:MM:SS", or as the file writes it
  std::string epochSeconds;  // seconds since the epoch where the source tells exactly, else ""
  std::string pid;
  // Whether the log tells that the tool's own process, run by the user the
  // record names, wrote it (the journal's trusted fields); false where the
  // source cannot tell (a syslog file) or the journal did not learn the
  // program (it had ended).
  bool attributed = false;
  app::AccountRecord record;
};

struct History {
  // "journal", a file's path, or "" where the system keeps no log.
  std::string source;
  // Whether the source tells which program wrote an entry.
  bool tellsWriter = false;
  // Said about the source: a journal kept only in memory, a failed read.
  std::vector<std::string> notes;
  std::vector<HistoryEntry> entries;  // oldest first
  // Entries under the tool's identifier that the journal attributes to
  // another program or another user than the record names: left out.
  std::size_t forged = 0;
  // Entries under the identifier that are no record of the tool's.
  std::size_t unreadable = 0;
  // The tool's programs the journal must name as the writer (its _EXE);
  // empty: any program of the tool's name.
  std::vector<std::string> toolPrograms;
};

// Takes one line of `journalctl --output=json`. `userName` gives the name
// of a user id, as the record names its user.
void TakeJournalLine(std::string_view line, const std::function<std::string(unsigned)>& userName,
                     History& history);

// Takes one line of a syslog file (either the traditional "Mon dd hh:mm:ss
// host tag[pid]: text" or RFC 3339 time stamps).
void TakeSyslogLine(std::string_view line, History& history);

// The last `perStore` entries of each store and product, in groups ordered
// by their newest entry, each group oldest first.
std::vector<std::vector<const HistoryEntry*>> LastRuns(const History& history, std::size_t perStore);

// The history as the check shows it: text (UTF-8) or one JSON document.
std::string HistoryText(const History& history, std::size_t perStore);
std::string HistoryJson(const History& history, std::size_t perStore);

// Reads the history of this system: the journal where journalctl and a
// journal are there, else /var/log/syslog and /var/log/messages.
History ReadHistory();

}  // namespace check
