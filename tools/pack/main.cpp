// lumora-monitor-file-pack: makes a package folder from a source folder of
// model folders and a description of what they support, checked with the
// tool's own check before anyone installs it; or takes an existing package
// folder over into such a source.

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/pack/Commands.h"
#include "tools/pack/PackReport.h"

#ifndef LMFS_VERSION
#define LMFS_VERSION "0"
#endif

namespace {

const char* const kUsage =
    "Usage: lumora-monitor-file-pack [--json] [--check PROGRAM] SOURCE OUTPUT\n"
    "       lumora-monitor-file-pack [--json] [--check PROGRAM] --from PACKAGE SOURCE\n"
    "\n"
    "Packs the source folder SOURCE into the package folder OUTPUT: one monitor\n"
    "file per profile folder and LumoraMonitorFileInfo.xml, each model's version\n"
    "taken from its montype.xml. SOURCE holds package.xml (the profiles, the models\n"
    "and the product versions each supports) and one folder per profile, each\n"
    "holding model folders. The package is checked with lumora-monitor-file-check\n"
    "before it is written; OUTPUT must not exist yet, or be an empty folder.\n"
    "\n"
    "With --from, unpacks the package folder PACKAGE into a new source SOURCE.\n"
    "\n"
    "  --json           the outcome as one JSON document on standard output\n"
    "  --check PROGRAM  the check to run (default: the one beside this program,\n"
    "                   else lumora-monitor-file-check on PATH)\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "Exit status: 0 when done, 1 when the source or package is refused (nothing\n"
    "is written then), 2 for bad usage.\n";

int BadUsage(const std::string& what, bool json) {
  std::fprintf(stderr, "lumora-monitor-file-pack: %s\n\n%s", what.c_str(), kUsage);
  if (json) std::fputs(pack::BadUsageJson(what).c_str(), stdout);
  return pack::kBadUsage;
}

// Holds back the signals that end a run from a terminal or a supervisor
// while the packing works, so that it always removes its temporary folders
// and leaves OUTPUT as it found it unless it finished; a signal that came
// meanwhile then ends the process as it would have.
class HeldSignals {
 public:
  HeldSignals() {
    sigemptyset(&held_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held_, signal);
    sigprocmask(SIG_BLOCK, &held_, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t held_;
  sigset_t previous_;
};

}  // namespace

int main(int argc, char** argv) {
  pack::CommandSettings settings;
  bool from = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return pack::kSucceeded;
    }
    if (argument == "--version") {
      std::printf("lumora-monitor-file-pack %s\n", LMFS_VERSION);
      return pack::kSucceeded;
    }
    if (argument == "--json") {
      settings.json = true;
    } else if (argument == "--from") {
      from = true;
    } else if (argument == "--check") {
      if (i + 1 >= argc) return BadUsage("--check needs the check program", settings.json);
      settings.checkProgram = argv[++i];
    } else if (argument == "--") {
      for (++i; i < argc; ++i) operands.emplace_back(argv[i]);
    } else if (argument.size() > 1 && argument[0] == '-') {
      return BadUsage("unknown option " + argument, settings.json);
    } else {
      operands.push_back(argument);
    }
  }
  if (operands.size() != 2)
    return BadUsage(from ? "--from needs PACKAGE and SOURCE" : "give SOURCE and OUTPUT", settings.json);
  const HeldSignals held;
  return from ? pack::TakeOver(operands[0], operands[1], settings)
              : pack::PackSource(operands[0], operands[1], settings);
}
