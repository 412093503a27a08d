#include "platform/LinuxHost.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "platform/MessageNote.h"
#include "platform/ProductRecords.h"
#include "platform/SystemLog.h"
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

// What a refusal says where no system call failed: the host's own rules.
constexpr const char* kOwnRefusal =
    "refused by the tool's own rules (a link on the way, a second name, not a plain file or folder, "
    "or beyond the copy bound)";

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

bool LinuxHost::Refused(bool done, const std::string& path) {
  const int error = errno;
  if (!done && sink_) Explain({"host-refused", path, error != 0 ? std::strerror(error) : kOwnRefusal});
  return done;
}

std::unique_ptr<InputFile> LinuxHost::OpenForReading(const std::string& path) {
  return Watched(path, [&] { return TryOpenForReading(path); });
}

std::unique_ptr<OutputFile> LinuxHost::CreateFile(const std::string& path, bool buffered) {
  return Watched(path, [&] { return TryCreateFile(path, buffered); });
}

bool LinuxHost::MakeFolder(const std::string& path) {
  return Watched(path, [&] { return TryMakeFolder(path); });
}

bool LinuxHost::MakeFolders(const std::string& path) {
  return Watched(path, [&] { return TryMakeFolders(path); });
}

bool LinuxHost::RemoveTree(const std::string& path) {
  return Watched(path, [&] { return TryRemoveTree(path); });
}

bool LinuxHost::CopyTree(const std::string& source, const std::string& destination,
                         const std::string& attributesFrom) {
  return Watched(destination, [&] { return TryCopyTree(source, destination, attributesFrom); });
}

MoveResult LinuxHost::Rename(const std::string& from, const std::string& to) {
  return Watched(from, [&] { return TryRename(from, to); });
}

// The second name is the one whose place the exchange takes.
MoveResult LinuxHost::Exchange(const std::string& first, const std::string& second) {
  return Watched(second, [&] { return TryExchange(first, second); });
}

bool LinuxHost::ListFolder(const std::string& path, std::vector<std::string>& names) {
  return Watched(path, [&] { return TryListFolder(path, names); });
}

bool LinuxHost::SyncFolder(const std::string& path) {
  return Watched(path, [&] { return TrySyncFolder(path); });
}

bool LinuxHost::EmptyFolder(const std::string& path) {
  return Watched(path, [&] { return TryEmptyFolder(path); });
}

bool LinuxHost::MoveContents(const std::string& from, const std::string& into) {
  return Watched(from, [&] { return TryMoveContents(from, into); });
}

std::unique_ptr<FolderLock> LinuxHost::LockFolder(const std::string& path) {
  std::unique_ptr<FolderLock> lock = TryLockFolder(path);
  // Null only when the wait ran out.
  if (lock == nullptr && sink_) Explain({"host-refused", path, "another run held its lock past the wait"});
  return lock;
}

void LinuxHost::WriteSystemLog(bool failure, std::string_view record) {
  // Never waits and never prints: where no log daemon listens, or it reads
  // no more, the record is dropped.
  SendToSystemLog("LumoraMonitorFileSetting", failure, record);
}

void LinuxHost::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                            MessageNote note) {
  ShowMessageBox(caption, text, icon, MessageNoteText(note, LanguageSettingOfEnvironment(), recordsFolder_));
}

}  // namespace platform
