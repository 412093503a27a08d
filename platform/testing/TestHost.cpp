/*
 * Wraps a real Host so tests can count its calls and make them fail. Most operations first go
 * through Record, which logs the call and decides, from the call number and the fault rules,
 * whether to fail it; only when it does not fail is the call passed on to the real host. Files
 * opened through the wrapper are wrapped in turn, so their reads, seeks, sizes, writes and closes
 * are recorded and can fail the same way. Flags on the test host add other faults: capped write
 * sizes, a copy cut off halfway, folders that cannot be moved, and exchange that is not supported.
 */
#include "platform/testing/TestHost.h"

#include <algorithm>
#include <filesystem>

#include "platform/NativePath.h"

namespace platform {
namespace {

class RecordedInputFile : public InputFile {
 public:
  RecordedInputFile(TestHost& host, std::string path, std::unique_ptr<InputFile> real)
      : host_(host), path_(std::move(path)), real_(std::move(real)) {}
  std::ptrdiff_t Read(void* buffer, std::size_t size) override {
    // An injected failure returns -1 without reading anything.
    if (host_.Record("Read", path_)) return -1;
    return real_->Read(buffer, size);
  }
  bool Seek(std::uint64_t offset) override { return !host_.Record("Seek", path_) && real_->Seek(offset); }
  bool Size(std::uint64_t& size) override { return !host_.Record("Size", path_) && real_->Size(size); }

 private:
  TestHost& host_;
  std::string path_;
  std::unique_ptr<InputFile> real_;
};

class RecordedOutputFile : public OutputFile {
 public:
  RecordedOutputFile(TestHost& host, std::string path, std::unique_ptr<OutputFile> real)
      : host_(host), path_(std::move(path)), real_(std::move(real)) {}
  bool Write(const void* data, std::size_t size, std::size_t& written) override {
    if (host_.Record("Write", path_)) return false;
    // maxBytesPerWrite caps each write, so callers meet short writes; written reports what the
    // real file took.
    return real_->Write(data, std::min(size, host_.maxBytesPerWrite), written);
  }
  bool Close() override {
    // A second Close returns true without recording or closing again.
    if (closed_) return true;
    closed_ = true;
    const bool fail = host_.Record("Close", path_);
    // The real file is closed even when a failure is injected; only the result reports the
    // failure.
    return real_->Close() && !fail;
  }

 private:
  TestHost& host_;
  std::string path_;
  std::unique_ptr<OutputFile> real_;
  bool closed_ = false;
};

// Cuts the largest file below `folder` to half its size.
void CutLargestFileInHalf(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path largest;
  std::uintmax_t largestSize = 0;
  // An error ends the walk quietly; if nothing was found, nothing is cut.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // The test is strictly greater, so among equal sizes the first one found is kept: sizes 10,
    // 30, 30 keep the first 30 and cut it to 15.
    if (it->is_regular_file(error) && (largest.empty() || it->file_size(error) > largestSize)) {
      largest = it->path();
      largestSize = it->file_size(error);
    }
  }
  if (!largest.empty()) fs::resize_file(largest, largestSize / 2, error);
}

}  // namespace

TestHost::TestHost(Host& real) : real_(real) {}

std::size_t TestHost::CountCalls(const std::string& operation) const {
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [&](const Call& call) { return call.operation == operation; }));
}

void TestHost::FailOperation(std::string operation, std::string pathPart, std::size_t skip,
                             std::size_t times) {
  rules_.push_back({std::move(operation), std::move(pathPart), skip, times});
}

bool TestHost::Record(const std::string& operation, const std::string& path,
                      const std::string& second) {
  // The count before this call is the call's zero-based number, so a failCallNumber_ of 0 fails
  // the first recorded call.
  const bool failByNumber = calls_.size() == failCallNumber_;
  calls_.push_back({operation, path, second});
  bool fail = failByNumber;
  // Each matching rule counts down its skip first and then its times: skip 2 with times 1 lets two
  // calls through and fails the third. Every matching rule counts down, even when an earlier rule
  // has already failed the call.
  for (FaultRule& rule : rules_) {
    if (rule.operation != operation || path.find(rule.pathPart) == std::string::npos) continue;
    if (rule.skip > 0) {
      --rule.skip;
    } else if (rule.times > 0) {
      --rule.times;
      fail = true;
    }
  }
  // A failed call says why, as the real host does where a run keeps an
  // account.
  if (fail && !refusalCause.empty()) real_.Explain({"host-refused", path, refusalCause});
  return fail;
}

void TestHost::WriteSystemLog(bool failure, std::string_view record) {
  systemLog.push_back({failure, std::string(record)});
}

bool TestHost::InitializeFramework() {
  if (Record("InitializeFramework", "")) return false;
  // With frameworkStarts false the start fails without calling the real host.
  return frameworkStarts && real_.InitializeFramework();
}

void TestHost::WriteToStandardOutput(std::string_view text) {
  Record("WriteToStandardOutput", "");
  // Output is kept in standardOutput and never reaches the real host.
  standardOutput.append(text);
}

std::string TestHost::LanguageSetting() {
  Record("LanguageSetting", "");
  return language;
}

QueryResult TestHost::QueryProductInfo(const std::string& productCode,
                                       const std::string& property, std::string* value,
                                       std::size_t capacity) {
  // The product code is recorded as the path, so a fault rule's path part can name a product.
  if (Record("QueryProductInfo", productCode, property)) return kQueryFailure;
  return real_.QueryProductInfo(productCode, property, value, capacity);
}

std::unique_ptr<InputFile> TestHost::OpenForReading(const std::string& path) {
  if (Record("OpenForReading", path)) return nullptr;
  std::unique_ptr<InputFile> file = real_.OpenForReading(path);
  // The real file is wrapped only when it opened; a null from the real host is passed on as it is.
  if (file == nullptr) return nullptr;
  return std::make_unique<RecordedInputFile>(*this, path, std::move(file));
}

std::unique_ptr<OutputFile> TestHost::CreateFile(const std::string& path, bool buffered) {
  if (Record("CreateFile", path)) return nullptr;
  std::unique_ptr<OutputFile> file = real_.CreateFile(path, buffered);
  if (file == nullptr) return nullptr;
  return std::make_unique<RecordedOutputFile>(*this, path, std::move(file));
}

bool TestHost::Exists(const std::string& path) {
  return !Record("Exists", path) && real_.Exists(path);
}

bool TestHost::IsFolder(const std::string& path) {
  return !Record("IsFolder", path) && real_.IsFolder(path);
}

bool TestHost::MakeFolder(const std::string& path) {
  return !Record("MakeFolder", path) && real_.MakeFolder(path);
}

bool TestHost::MakeFolders(const std::string& path) {
  return !Record("MakeFolders", path) && real_.MakeFolders(path);
}

bool TestHost::RemoveTree(const std::string& path) {
  return !Record("RemoveTree", path) && real_.RemoveTree(path);
}

bool TestHost::CopyTree(const std::string& source, const std::string& destination,
                        const std::string& attributesFrom) {
  if (Record("CopyTree", source, destination)) return false;
  const bool copied = real_.CopyTree(source, destination, attributesFrom);
  // After a successful copy, the largest copied file is cut in half and failure is returned,
  // leaving a destination that looks partly written.
  if (copied && copyBreaksHalfway) {
    CutLargestFileInHalf(NativePath(destination));
    return false;
  }
  return copied;
}

namespace {

// Whether `path` lies in (or is) a folder a replacement makes itself.
bool MadeByTheRun(const std::string& path) {
  for (const char* suffix : {".lmfs-new", ".lmfs-ready", ".lmfs-moving"}) {
    if (path.find(suffix) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

MoveResult TestHost::Rename(const std::string& from, const std::string& to) {
  if (Record("Rename", from, to)) return MoveResult::kFailed;
  // Folders the run makes for itself, named with these suffixes, stay movable; any other existing
  // folder gives kImmovable, and files move as usual.
  if (foldersImmovable && !MadeByTheRun(from) && real_.IsFolder(from)) return MoveResult::kImmovable;
  return real_.Rename(from, to);
}

MoveResult TestHost::Exchange(const std::string& first, const std::string& second) {
  if (Record("Exchange", first, second)) return MoveResult::kFailed;
  // Unsupported is checked before immovable, so with both flags set the run sees kUnsupported.
  if (exchangeUnsupported) return MoveResult::kUnsupported;
  if (foldersImmovable) return MoveResult::kImmovable;
  return real_.Exchange(first, second);
}

bool TestHost::ListFolder(const std::string& path, std::vector<std::string>& names) {
  return !Record("ListFolder", path) && real_.ListFolder(path, names);
}

bool TestHost::SyncFolder(const std::string& path) {
  return !Record("SyncFolder", path) && real_.SyncFolder(path);
}

bool TestHost::CurrentDirectory(std::string& path) {
  return !Record("CurrentDirectory", "") && real_.CurrentDirectory(path);
}

std::unique_ptr<FolderLock> TestHost::LockFolder(const std::string& path) {
  if (Record("LockFolder", path)) return nullptr;
  return real_.LockFolder(path);
}

void TestHost::WritePause() { Record("WritePause", ""); }

void TestHost::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                           MessageNote note) {
  // The caption is recorded as the path; the message is kept instead of shown, and a failure
  // Record reports changes nothing here.
  Record("ShowMessage", caption);
  messages.push_back({caption, text, icon, note});
}

}  // namespace platform
