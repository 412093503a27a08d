/*
 * Answers a host query from a product's record file. QueryProductRecord builds the path from the
 * folder and product code, reads the file whole under a size bound, and scans its lines for the
 * property. An InstallLocation value gains a closing "/" unless it already ends in a separator.
 */
#include "platform/ProductRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/Descriptor.h"

namespace platform {

// An empty variable counts as unset and falls back to the fixed folder.
std::string RecordsFolderFromEnvironment() {
  const char* folder = std::getenv("LUMORA_PRODUCT_RECORDS");
  if (folder != nullptr && *folder != '\0') return folder;
  return "/var/lib/lumora/product-records";
}

bool ReadRecordFile(const std::string& path, std::string& text) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kRecordLimitBytes) {
    return false;
  }
  // One byte beyond the bound tells a file that grew after fstat.
  text.assign(kRecordLimitBytes + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    const ssize_t count = ::read(file.get(), text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
    // A file of exactly kRecordLimitBytes fills all but the spare byte, and the next read returns
    // 0; a file that grew fills the spare byte and fails here.
    if (done > kRecordLimitBytes) return false;
  }
  text.resize(done);
  return true;
}

std::optional<std::string> FindRecordProperty(std::string_view record, std::string_view property) {
  // Windows editors begin a UTF-8 file with a byte order mark; it is no part
  // of the first property's name.
  if (record.starts_with("\xEF\xBB\xBF")) record.remove_prefix(3);
  while (!record.empty()) {
    const std::size_t end = record.find('\n');
    std::string_view line = record.substr(0, end);
    record = end == std::string_view::npos ? std::string_view() : record.substr(end + 1);
    // A "\r\n" ending loses its "\r", and a last line without a line break is still read.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The name must match exactly, with no spaces trimmed around "=". The value runs to the line's
    // end, so "Key=a=b" gives "a=b".
    if (line.substr(0, equals) == property) return std::string(line.substr(equals + 1));
  }
  return std::nullopt;
}

QueryResult QueryProductRecord(const std::string& folder, const std::string& productCode,
                               const std::string& property, std::string* value,
                               std::size_t capacity) {
  std::string content;
  if (!ReadRecordFile(folder + "/" + productCode + ".record", content)) return kQueryFailure;
  std::optional<std::string> answer = FindRecordProperty(content, property);
  if (!answer) return kQueryFailure;
  // A null `value` asks only whether the property is set.
  if (value == nullptr) return kQuerySuccess;
  if (property == "InstallLocation" && !answer->empty() && answer->back() != '/' &&
      answer->back() != '\\') {
    answer->push_back('/');
  }
  // The value must fit with one byte to spare: capacity 5 takes a 4-byte value, not a 5-byte one.
  if (answer->size() + 1 > capacity) return kQueryFailure;
  *value = std::move(*answer);
  return kQuerySuccess;
}

}  // namespace platform
