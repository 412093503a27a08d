// Where the history is read from: the journal through journalctl (run
// without a shell, with fixed arguments, its output bounded), else the
// syslog files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SystemUser.h"
#include "tools/check/History.h"

namespace check {
namespace {

// The most the journal's answer may take: far beyond kRunsPerStore runs
// of every store, with what logger may have added under the tool's name.
constexpr std::size_t kMostJournalBytes = std::size_t{32} << 20;
// The most of a syslog file that is read: its end.
constexpr std::streamoff kMostFileBytes = std::streamoff{32} << 20;
// Entries asked of the journal: the newest ones.
constexpr const char* kJournalLines = "--lines=5000";

bool IsExecutable(const char* path) { return ::access(path, X_OK) == 0; }
bool Exists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

// The journal program, at the places Debian puts it (never looked up in
// PATH).
const char* Journalctl() {
  for (const char* path : {"/usr/bin/journalctl", "/bin/journalctl"}) {
    if (IsExecutable(path)) return path;
  }
  return nullptr;
}

// Runs journalctl for the tool's entries; false when it cannot run or
// fails. `output` holds at most kMostJournalBytes; `cut` says it was cut.
bool RunJournalctl(const char* program, std::string& output, bool& cut, int& status) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string identifier = "--identifier=";
  identifier.append(kLogIdentifier);
  std::vector<std::string> arguments = {program, "--no-pager", "--quiet", "--output=json", identifier, kJournalLines};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // A fixed environment: nothing of the caller's changes what it prints.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "SYSTEMD_PAGER=", "SYSTEMD_COLORS=0"};
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  char buffer[64 * 1024];
  cut = false;
  for (;;) {
    const ssize_t count = ::read(pipeFds[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    if (output.size() + static_cast<std::size_t>(count) > kMostJournalBytes) {
      cut = true;
      ::kill(child, SIGTERM);
      break;
    }
    output.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipeFds[0]);
  int waited = 0;
  while (::waitpid(child, &waited, 0) < 0 && errno == EINTR) {
  }
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
  return cut || status == 0;
}

// The tool's programs: beside this check (where it is installed, or the
// build tree), and where the package installs it.
std::vector<std::string> ToolPrograms() {
  std::vector<std::string> programs = {"/usr/bin/LumoraMonitorFileSetting"};
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string beside(self, static_cast<std::size_t>(length));
    beside.erase(beside.rfind('/') + 1);
    beside.append(kLogIdentifier);
    programs.push_back(beside);
    // The build tree keeps the check in tools/check and the tool in app.
    const std::size_t tools = beside.rfind("/tools/check/");
    if (tools != std::string::npos) programs.push_back(beside.substr(0, tools) + "/app/" + std::string(kLogIdentifier));
  }
  return programs;
}

void ReadJournal(const char* program, History& history) {
  history.source = "journal";
  history.toolPrograms = ToolPrograms();
  history.tellsWriter = true;
  if (!Exists("/var/log/journal")) {
    history.notes.push_back("The journal is kept in memory only (no /var/log/journal):\n"
                            "it loses its entries at every restart.");
  }
  if (!Exists("/run/systemd/journal/socket")) {
    history.notes.push_back("No journal daemon listens now (no /run/systemd/journal/socket):\n"
                            "runs made meanwhile leave no record.");
  }
  std::string output;
  bool cut = false;
  int status = 0;
  if (!RunJournalctl(program, output, cut, status)) {
    std::string note = "journalctl failed (exit status ";
    history.notes.push_back(note.append(std::to_string(status)).append(")."));
    return;
  }
  if (cut) {
    history.notes.push_back("The journal's answer was cut at 32 MiB:\n"
                            "the oldest entries shown may not be the oldest kept.");
  }
  if (::geteuid() != 0) {
    history.notes.push_back("Not run as root: the journal shows only what this user may read\n"
                            "(root and the groups adm and systemd-journal see all).");
  }
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    TakeJournalLine(std::string_view(output).substr(start, end - start), platform::UserNameOf, history);
    start = end + 1;
  }
}

void ReadSyslogFile(const char* path, History& history) {
  // A log file is a regular file: a FIFO would hold the check up, a device
  // would never end.
  struct stat info;
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::string note(path);
    history.notes.push_back(note.append(" is not a regular file: not read."));
    return;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::string note(path);
    history.notes.push_back(note.append(" cannot be read by this user."));
    return;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  const bool cut = size > kMostFileBytes;
  file.seekg(cut ? size - kMostFileBytes : 0);
  if (cut) {
    std::string note(path);
    history.notes.push_back(note.append(" is larger than 32 MiB: only its last 32 MiB were read."));
  }
  std::string line;
  if (cut) std::getline(file, line);  // the rest of a line cut in the middle
  while (std::getline(file, line)) TakeSyslogLine(line, history);
}

}  // namespace

History ReadHistory() {
  History history;
  // The journal where it is kept (on disk or in memory); journalctl alone,
  // with no journal daemon ever run, holds nothing.
  const char* journalctl = Journalctl();
  if (journalctl != nullptr && (Exists("/var/log/journal") || Exists("/run/log/journal"))) {
    ReadJournal(journalctl, history);
    // A journal that holds nothing of the tool's (no journal daemon ran, a
    // log daemon of its own keeps the files): the files are read.
    if (!history.entries.empty() || history.forged > 0 || history.unreadable > 0) return history;
    history = History{};
  }
  for (const char* path : {"/var/log/syslog", "/var/log/messages"}) {
    if (!Exists(path)) continue;
    if (history.source.empty()) {
      history.source = path;
    } else {
      history.source.append(" and ").append(path);
    }
    ReadSyslogFile(path, history);
  }
  return history;
}

}  // namespace check
