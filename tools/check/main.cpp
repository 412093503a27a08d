// lumora-monitor-file-check: tells what a run of LumoraMonitorFileSetting
// with the same switches would do in the current folder, and why it would
// fail, without changing anything. The run is the tool's own run sequence
// over a dry-run host.

#include <libintl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ToolSequence.h"
#include "platform/DryRunHost.h"
#include "platform/Language.h"
#include "platform/LinuxHost.h"
#include "platform/TextEncoding.h"
#include "tools/check/CheckedJob.h"
#include "tools/check/History.h"
#include "tools/check/Installed.h"
#include "tools/check/PrivateFolder.h"
#include "tools/check/Render.h"
#include "tools/check/Report.h"
#include "tools/check/Surroundings.h"
#include "tools/check/Texts.h"

#ifndef LMFS_LOCALEDIR
#define LMFS_LOCALEDIR "/usr/share/locale"
#endif
#ifndef LMFS_VERSION
#define LMFS_VERSION "0"
#endif

namespace {

constexpr int kRunWouldSucceed = 0;
constexpr int kRunWouldFail = 1;
constexpr int kCannotCheck = 2;

const char* const kUsage =
    "Usage: lumora-monitor-file-check [/ec] [/ep] [--json]\n"
    "       lumora-monitor-file-check --installed [--json]\n"
    "       lumora-monitor-file-check --history [--json]\n"
    "\n"
    "Tells what LumoraMonitorFileSetting, started here with the same switches,\n"
    "would do and why it would fail, without changing anything. Run it in the\n"
    "package folder, with the same product records as the tool\n"
    "(LUMORA_PRODUCT_RECORDS or /var/lib/lumora/product-records).\n"
    "\n"
    "  /ec        check the extract-only run for Lumora\n"
    "  /ep        check the extract-only run for Tessaro Hub\n"
    "  --json     the report as one JSON document\n"
    "  --installed  list the host products and every model in their profile\n"
    "             stores with its ProfileVersion, as the tool reads them\n"
    "  --history  the last runs of the tool per store, newest last, from the\n"
    "             system log (the journal, else /var/log/syslog or messages)\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 when the run would end with 0, 1 when it would end with\n"
    "255, 2 when the check cannot be done.\n";

// Where the catalogues are: TEXTDOMAINDIR where it is set; else beside the
// program (the build tree), or in share/locale of the prefix it is installed
// in (wherever that is, for cmake --install and the .deb alike); else the
// folder of the build's own prefix.
std::string LocaleFolder() {
  const char* folder = std::getenv("TEXTDOMAINDIR");
  if (folder != nullptr && *folder != '\0') return folder;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    for (const std::filesystem::path& candidate :
         {program.parent_path() / "locale", program.parent_path().parent_path() / "share" / "locale"}) {
      if (std::filesystem::exists(candidate / "ja" / "LC_MESSAGES" / (std::string(check::kTextDomain) + ".mo"), error)) {
        return candidate.string();
      }
    }
  }
  return LMFS_LOCALEDIR;
}

// The catalogue in the user's language, chosen as the tool chooses its own:
// Japanese where the language setting begins with "ja", else English.
void SetUpTranslations() {
  bindtextdomain(check::kTextDomain, LocaleFolder().c_str());
  bind_textdomain_codeset(check::kTextDomain, "UTF-8");
  if (!platform::IsJapaneseSetting(platform::LanguageSettingOfEnvironment())) {
    setenv("LANGUAGE", "en", 1);
    return;
  }
  setenv("LANGUAGE", "ja", 1);
  // Catalogues are looked up only under a locale other than C; a Japanese
  // setting whose locale the system lacks still gets Japanese texts.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  const std::string current = messages != nullptr ? messages : "C";
  if (current == "C" || current == "POSIX") std::setlocale(LC_MESSAGES, "C.UTF-8");
}

// TMPDIR where it is set; else memory (/dev/shm) where the system has it,
// since what is unpacked there is read once and removed; else /tmp.
std::string ShadowParent(const std::string& packageFolder) {
  const char* folder = std::getenv("TMPDIR");
  std::string parent = folder != nullptr && *folder == '/' ? folder : "/tmp";
  if ((folder == nullptr || *folder != '/') && ::access("/dev/shm", W_OK | X_OK) == 0) parent = "/dev/shm";
  const bool inside = parent == packageFolder || parent.starts_with(packageFolder + "/");
  return inside ? "/tmp" : parent;
}

// The columns of the terminal on standard output (80 where it does not say).
std::size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> switches;
  bool json = false;
  bool installed = false;
  bool history = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "/ec" || argument == "/ep") {
      switches.push_back(argument);
    } else if (argument == "--json") {
      json = true;
    } else if (argument == "--installed") {
      installed = true;
    } else if (argument == "--history") {
      history = true;
    } else if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argument == "--version") {
      std::printf("lumora-monitor-file-check %s\n", LMFS_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "lumora-monitor-file-check: unknown argument \"%s\"\n\n%s", argument.c_str(), kUsage);
      return kCannotCheck;
    }
  }

  platform::LinuxHost real;
  if (!real.InitializeFramework()) {
    std::fputs("lumora-monitor-file-check: the text converters of the locale cannot be opened\n", stderr);
    return kCannotCheck;
  }
  SetUpTranslations();
  if (history) {
    if (!switches.empty() || installed) {
      std::fprintf(stderr, "lumora-monitor-file-check: --history takes no other switch but --json\n\n%s", kUsage);
      return kCannotCheck;
    }
    const check::History read = check::ReadHistory();
    const std::string output = json ? check::HistoryJson(read, check::kRunsPerStore)
                                    : platform::Utf8ToNarrow(check::HistoryText(read, check::kRunsPerStore));
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kCannotCheck;
  }
  if (installed) {
    if (!switches.empty()) {
      std::fprintf(stderr, "lumora-monitor-file-check: --installed takes no switches\n\n%s", kUsage);
      return kCannotCheck;
    }
    const std::vector<check::InstalledProduct> products = check::ReadInstalled(real);
    const std::string output =
        json ? check::InstalledJson(products) : platform::Utf8ToNarrow(check::InstalledText(products));
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kCannotCheck;
  }
  std::string packageFolder;
  if (!real.CurrentDirectory(packageFolder) || packageFolder == "/") {
    std::fputs("lumora-monitor-file-check: run it in a package folder\n", stderr);
    return kCannotCheck;
  }
  check::Report report;
  // A run that began in the package folder while the check looked (it found
  // no lock to wait on) is waited for, and the check made again.
  constexpr int kMostAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    const check::PrivateFolder shadow(real, ShadowParent(packageFolder));
    if (shadow.path().empty()) {
      std::fprintf(stderr, "lumora-monitor-file-check: no private temporary folder can be made: %s\n",
                   shadow.cause().c_str());
      return kCannotCheck;
    }
    report = check::Report{};
    check::ReportBuilder builder(report, packageFolder);
    const bool extractOnly = !switches.empty();
    check::DescribeRecords(real, extractOnly, report);
    platform::DryRunHost host(real, shadow.path(), [&builder](const platform::Explanation& e) { builder.Take(e); });
    std::vector<std::string> toolArguments = {"LumoraMonitorFileSetting"};
    toolArguments.insert(toolArguments.end(), switches.begin(), switches.end());
    std::vector<char*> toolArgv;
    for (std::string& argument : toolArguments) toolArgv.push_back(argument.data());
    toolArgv.push_back(nullptr);
    report.toolResult =
        app::RunToolSequence<check::CheckedJob>(host, static_cast<int>(toolArguments.size()), toolArgv.data());
    report.messages = host.messages();
    if (!host.metRunInProgress() || attempt == kMostAttempts) break;
    // Waits while that run holds the lock, as a run would.
    real.LockFolder(".");
  }
  check::DescribeAccess(packageFolder, report);

  const bool terminal = !json && isatty(STDOUT_FILENO) == 1;
  const check::RenderSettings settings{packageFolder, switches, terminal && std::getenv("NO_COLOR") == nullptr,
                                       terminal ? TerminalWidth() : 0};
  const std::string output = json ? check::RenderJson(report, settings)
                                  : platform::Utf8ToNarrow(check::RenderText(report, settings));
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (report.toolResult == 1) return kCannotCheck;
  return report.toolResult == 0 ? kRunWouldSucceed : kRunWouldFail;
}
