#include "job/UnpackMonitorFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "job/FolderName.h"

namespace {

constexpr std::size_t kHeaderSize = 25;
constexpr std::size_t kLengthOffset = 21;
constexpr std::size_t kChecksumOffset = 23;

std::uint16_t LittleEndian16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Whether the payload's first bytes (up to two) can begin a zip archive,
// whose every record begins with "PK": for telling a monitor file that was
// cut short or changed from a file that is none.
bool IsArchiveStart(const std::string& start) { return std::string_view("PK").starts_with(start) && !start.empty(); }

}  // namespace

int UnpackMonitorFile(platform::Host& host, std::string source, std::string destination) {
  // The copy of the archive must land inside the destination folder.
  if (job::HasParentComponent(source)) {
    host.Explain({"monitor-file-path-refused", source, destination});
    return 0;
  }

  const std::unique_ptr<platform::InputFile> input = host.OpenForReading(source);
  if (input == nullptr) {
    host.Explain({host.Exists(source) ? "monitor-file-unreadable" : "monitor-file-missing", source, ""});
    return 0;
  }

  const std::string outputPath = destination + "\\" + source + ".zip";
  const std::unique_ptr<platform::OutputFile> output = host.CreateFile(outputPath, /*buffered=*/true);
  if (output == nullptr) {
    host.Explain({"archive-copy-not-made", outputPath, ""});
    return 0;
  }

  unsigned char header[kHeaderSize];
  if (input->Read(header, kHeaderSize) != static_cast<std::ptrdiff_t>(kHeaderSize)) {
    host.Explain({"monitor-file-header-short", source, ""});
    return 0;
  }
  const std::uint16_t length = LittleEndian16(header + kLengthOffset);
  const std::uint16_t checksum = LittleEndian16(header + kChecksumOffset);

  // A 16-bit counter, as the length field: it reaches 65535 without wrapping.
  std::uint16_t sum = 0;
  std::string start;  // the payload's first bytes: a zip archive begins with "PK"
  for (std::uint16_t copied = 0; copied < length; ++copied) {
    unsigned char byte;
    if (input->Read(&byte, 1) != 1) {
      host.Explain({IsArchiveStart(start) ? "monitor-file-shorter-than-stated" : "monitor-file-not-a-monitor-file",
                    source, std::to_string(length) + " " + std::to_string(copied)});
      return 0;
    }
    if (start.size() < 2) start.push_back(static_cast<char>(byte));
    std::size_t written = 0;
    if (!output->Write(&byte, 1, written) || written != 1) {
      host.Explain({"archive-copy-not-written", outputPath, ""});
      return 0;
    }
    sum = static_cast<std::uint16_t>(sum + byte);
  }

  // The stream is buffered: a write that fails on the way to the disk shows
  // only when the file is closed.
  if (!output->Close()) {
    host.Explain({"archive-copy-not-written", outputPath, ""});
    return 0;
  }
  // Length, stored and computed checksums, for the report.
  const std::string figures = std::to_string(length) + " " + std::to_string(checksum) + " " + std::to_string(sum);
  if (sum != checksum) {
    host.Explain({IsArchiveStart(start) ? "monitor-file-checksum-wrong" : "monitor-file-not-a-monitor-file", source,
                  figures});
    return 0;
  }
  host.Explain({"monitor-file-checked", source, figures});
  return 1;
}
