#include "platform/LinuxHost.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "platform/MessageNote.h"
#include "platform/ProductRecords.h"
#include "platform/TextEncoding.h"

#ifndef LMFS_WRITE_PAUSE_MS
#define LMFS_WRITE_PAUSE_MS 10
#endif
#ifndef LMFS_LOCK_WAIT_SECONDS
#define LMFS_LOCK_WAIT_SECONDS 600
#endif

namespace platform {
namespace {

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

LinuxHost::LinuxHost() : LinuxHost(RecordsFolderFromEnvironment(), LMFS_WRITE_PAUSE_MS) {}

LinuxHost::LinuxHost(std::string recordsFolder, unsigned writePauseMilliseconds, PathWalk walk)
    : recordsFolder_(std::move(recordsFolder)),
      writePauseMilliseconds_(writePauseMilliseconds),
      lockWait_(std::chrono::seconds(LMFS_LOCK_WAIT_SECONDS)),
      packageFolder_(walk) {}

bool LinuxHost::InitializeFramework() { return OpenTextConverters(); }

void LinuxHost::WriteToStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string LinuxHost::LanguageSetting() { return LanguageSettingOfEnvironment(); }

QueryResult LinuxHost::QueryProductInfo(const std::string& productCode,
                                        const std::string& property, std::string* value,
                                        std::size_t capacity) {
  const QueryResult result = QueryProductRecord(recordsFolder_, productCode, property, value, capacity);
  // The store is worked in beneath the install location the records name.
  if (result == kQuerySuccess && value != nullptr && property == "InstallLocation") {
    packageFolder_.AddStoreFolder(*value);
  }
  return result;
}

bool LinuxHost::CurrentDirectory(std::string& path) { return packageFolder_.Path(path); }

ResolvedPath LinuxHost::Resolve(const std::string& path) { return packageFolder_.Resolve(path); }

void LinuxHost::WritePause() {
  if (writePauseMilliseconds_ == 0) return;
  // A sleeping thread wakes 50 to 150 us after its time, more with the
  // default timer slack of 50 us; over the hundreds of pauses of one run that
  // adds up to a percent or two of the run. So the pause sleeps, with the
  // tightest slack, until shortly before its end and waits out the rest on
  // the clock: it lasts its length and hardly more.
  constexpr std::int64_t kWaitedOutNanoseconds = 200'000;
  const std::int64_t end = MonotonicNanoseconds() + std::int64_t{writePauseMilliseconds_} * 1'000'000;
  ::prctl(PR_SET_TIMERSLACK, 1UL);
  const std::int64_t wake = end - kWaitedOutNanoseconds;
  const timespec wakeAt{static_cast<time_t>(wake / 1'000'000'000), static_cast<long>(wake % 1'000'000'000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wakeAt, nullptr) == EINTR) {
  }
  while (MonotonicNanoseconds() < end) {
  }
}

void LinuxHost::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                            MessageNote note) {
  ShowMessageBox(caption, text, icon, MessageNoteText(note, LanguageSettingOfEnvironment(), recordsFolder_));
}

}  // namespace platform
