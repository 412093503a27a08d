#include "archive/ExtractZip.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "archive/CreateFolderPath.h"
#include "archive/EntryName.h"
#include "archive/EntryRecord.h"
#include "archive/UnpackLimits.h"
#include "archive/ZipArchive.h"
#include "platform/NarrowText.h"

namespace {

using archive_detail::EntryRecord;
using archive_detail::OpenZipEntry;
using archive_detail::ZipArchive;

constexpr unsigned kCopyBufferSize = 1024;

bool PassesFilter(const std::string& outputPath) {
  return platform::FindText(outputPath, "CALDEF.xml") != std::string::npos ||
         platform::FindText(outputPath, "CAP.xml") != std::string::npos;
}

std::string_view RefusalCode(OpenZipEntry::Refusal refusal) {
  switch (refusal) {
    case OpenZipEntry::Refusal::kEncrypted:
      return "entry-encrypted";
    case OpenZipEntry::Refusal::kMethod:
      return "entry-method-unsupported";
    case OpenZipEntry::Refusal::kNone:
    case OpenZipEntry::Refusal::kReader:
      break;
  }
  return "entry-unreadable";
}

struct EntryCopy {
  bool created = false;
  bool writeFailed = false;
  bool readFailed = false;
  std::uint64_t delivered = 0;  // bytes the entry gave
  unsigned long crc = crc32(0, nullptr, 0);  // of those bytes
};

// Writes all `size` bytes, resuming after a partial write, with the pause
// after each successful write call. False when a write call fails; the rest
// of the chunk is then dropped.
bool WriteChunk(platform::Host& host, platform::OutputFile& file, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    std::size_t written = 0;
    // A call that writes nothing would never finish the chunk.
    if (!file.Write(data + done, size - done, written) || written == 0) return false;
    host.WritePause();
    done += std::min(written, size - done);
  }
  return true;
}

// Copies the open entry's data into a new file at `outputPath`. A read error
// ends the copy; the bytes written so far stay.
EntryCopy CopyEntryToFile(platform::Host& host, OpenZipEntry& entry, const std::string& outputPath) {
  EntryCopy copy;
  const std::unique_ptr<platform::OutputFile> file = host.CreateFile(outputPath, /*buffered=*/false);
  if (file == nullptr) return copy;
  copy.created = true;

  char buffer[kCopyBufferSize];
  for (int count = entry.Read(buffer, kCopyBufferSize); count != 0;
       count = entry.Read(buffer, kCopyBufferSize)) {
    if (count < 0) {
      copy.readFailed = true;
      break;
    }
    copy.delivered += static_cast<std::uint64_t>(count);
    copy.crc = crc32(copy.crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(count));
    if (!WriteChunk(host, *file, buffer, static_cast<std::size_t>(count))) copy.writeFailed = true;
  }
  if (!file->Close()) copy.writeFailed = true;
  return copy;
}

}  // namespace

int ExtractZip(platform::Host& host, std::string archivePath, std::string destination, bool filter) {
  int result = 0;

  ZipArchive archive(host, archivePath);
  if (!archive.IsOpen()) {
    host.Explain({"archive-unreadable", archivePath, ""});
    return -1;
  }
  if (unzGoToFirstFile(archive.handle()) != UNZ_OK) {
    // Only an archive without entries is an empty one; one whose entries
    // cannot be reached is damaged.
    unz_global_info64 global{};
    const bool empty = unzGetGlobalInfo64(archive.handle(), &global) == UNZ_OK && global.number_entry == 0;
    host.Explain({empty ? "archive-empty" : "archive-entries-unreachable", archivePath, ""});
    return empty ? 0 : -1;
  }
  // An archive that would unpack beyond the bounds gets nothing written.
  if (!archive_detail::WithinUnpackLimits(archive.handle())) {
    host.Explain({"archive-too-large", archivePath, ""});
    return -1;
  }
  if (unzGoToFirstFile(archive.handle()) != UNZ_OK) {
    host.Explain({"archive-entries-unreachable", archivePath, ""});
    return -1;
  }

  EntryRecord record;
  for (;;) {
    // An entry whose directory record cannot be read has no name to place
    // it by; going on would leave it out unnoticed.
    if (!record.ReadCurrent(archive.handle())) {
      host.Explain({"entry-record-unreadable", archivePath, ""});
      result = -1;
      break;
    }
    const unz_file_info64& info = record.info();
    const std::string name = archive_detail::EntryNameInLocale(record.storedName(), info.flag, record.extraField());
    const std::string outputPath = destination + "/" + name;
    const std::string tail = outputPath.substr(outputPath.rfind('/') + 1);

    // Opened before the filter test: an entry that cannot be opened ends the
    // extraction even when the filter would skip it.
    OpenZipEntry entry(archive.handle(), info.compression_method, info.flag);
    if (!entry.IsOpen()) {
      host.Explain({RefusalCode(entry.refusal()), name, std::to_string(info.compression_method)});
      result = -1;
      break;
    }
    // A name cut short by the buffer can neither be filtered nor placed; one
    // that grows beyond it in the locale's character set is refused alike.
    if (record.NameCutShort() || name.size() >= EntryRecord::kNameBufferSize) {
      host.Explain({"entry-name-too-long", name, ""});
      result = -1;
      break;
    }

    if (filter && !PassesFilter(outputPath)) {
      host.Explain({"entry-filtered-out", name, ""});
      entry.LeaveToArchive();
    } else {
      // Nothing is created for a name that would lead outside the destination.
      if (!archive_detail::StaysInsideDestination(name)) {
        host.Explain({"entry-name-refused", name, ""});
        result = -1;
        break;
      }
      CreateFolderPath(host, outputPath, "");
      if (!tail.empty()) {
        const EntryCopy copy = CopyEntryToFile(host, entry, outputPath);
        if (!copy.created || copy.readFailed) {
          host.Explain({copy.created ? "entry-read-failed" : "entry-file-not-made", name, ""});
          result = -1;
          break;
        }
        if (copy.writeFailed) {
          host.Explain({"entry-write-failed", name, ""});
          result = -1;
        }
        // Data that do not match their checksum, or that end before or
        // after the recorded size, are damaged. The reader compares the
        // checksum only when it has delivered the size it took from the
        // record, so the comparison is made here for every entry.
        if (entry.Close() == UNZ_CRCERROR || copy.delivered != info.uncompressed_size || copy.crc != info.crc) {
          host.Explain({"entry-damaged", name,
                        std::to_string(info.uncompressed_size) + " " + std::to_string(copy.delivered)});
          result = -1;
          break;
        }
        host.Explain({"entry-unpacked", name, std::to_string(copy.delivered)});
      } else {
        host.Explain({"entry-unpacked", name, ""});
      }
      entry.Close();
    }

    const int next = unzGoToNextFile(archive.handle());
    if (next == UNZ_END_OF_LIST_OF_FILE) break;
    if (next != UNZ_OK) {
      host.Explain({"archive-entries-unreachable", archivePath, ""});
      result = -1;
      break;
    }
  }
  return result;
}
