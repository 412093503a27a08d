#include "archive/ExtractZip.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "archive/CreateFolderPath.h"
#include "archive/EntryName.h"
#include "archive/UnpackLimits.h"
#include "archive/ZipArchive.h"
#include "platform/NarrowText.h"

namespace {

using archive_detail::OpenZipEntry;
using archive_detail::ZipArchive;
using archive_detail::ZipEntryRecord;

constexpr unsigned kCopyBufferSize = 1024;
// Entry names are read into a buffer of this many bytes, terminator included.
constexpr std::size_t kNameBufferSize = 260;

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
    case OpenZipEntry::Refusal::kLocalHeader:
      return "entry-local-header-damaged";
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
  bool pastTheBound = false;    // the archive delivered more than it may unpack
  bool noData = false;          // the data ended at once, short of a size above 0
  std::uint64_t delivered = 0;  // bytes the entry gave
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

// Copies the open entry's data into a new file at `outputPath`. The first
// read comes before the file: data that cannot be read at all, or that end
// at once short of the recorded size, leave none behind. A later read error ends the copy; the bytes written so far stay.
// So do data past what the archive may still unpack (`unpacked`). The file
// is a buffered stream: the logic's write calls (and their pauses) stay as
// they are, and a failed write shows at the latest when the file is closed.
EntryCopy CopyEntryToFile(platform::Host& host, OpenZipEntry& entry, const std::string& outputPath,
                          UnpackBudget& archiveData, UnpackBudget& run, std::uint64_t recordedSize) {
  EntryCopy copy;
  char buffer[kCopyBufferSize];
  int count = entry.Read(buffer, kCopyBufferSize);
  if (count < 0) {
    copy.readFailed = true;
    return copy;
  }
  if (count == 0 && recordedSize > 0) {
    copy.noData = true;
    return copy;
  }
  const std::unique_ptr<platform::OutputFile> file = host.CreateFile(outputPath, /*buffered=*/true);
  if (file == nullptr) return copy;
  copy.created = true;

  for (; count != 0; count = entry.Read(buffer, kCopyBufferSize)) {
    if (count < 0) {
      copy.readFailed = true;
      break;
    }
    if (!archiveData.Take(static_cast<std::uint64_t>(count)) || !run.Take(static_cast<std::uint64_t>(count))) {
      copy.pastTheBound = true;
      break;
    }
    copy.delivered += static_cast<std::uint64_t>(count);
    if (!WriteChunk(host, *file, buffer, static_cast<std::size_t>(count))) copy.writeFailed = true;
  }
  if (!file->Close()) copy.writeFailed = true;
  return copy;
}

}  // namespace

int ExtractZip(platform::Host& host, std::string archivePath, std::string destination, bool filter) {
  UnpackBudget budget;
  return ExtractZip(host, std::move(archivePath), std::move(destination), filter, budget);
}

int ExtractZip(platform::Host& host, std::string archivePath, std::string destination, bool filter,
               UnpackBudget& run) {
  int result = 0;
  // What this archive's entries deliver, whatever is left of the run's.
  UnpackBudget archiveData(archive_detail::kMaxUnpackedBytes);

  // An archive that would unpack beyond the bounds gets nothing written.
  const ZipArchive archive(host, archivePath, archive_detail::kMaxEntries);
  if (archive.TooLarge()) {
    host.Explain({"archive-too-large", archivePath, ""});
    return -1;
  }
  if (!archive.IsOpen()) {
    host.Explain({"archive-unreadable", archivePath, ""});
    return -1;
  }
  const std::uint64_t entries = archive.EntryCount();
  if (entries == 0) {
    host.Explain({"archive-empty", archivePath, ""});
    return 0;
  }
  if (!archive_detail::WithinUnpackLimits(archive, archiveData.left()) ||
      !archive_detail::WithinUnpackLimits(archive, run.left(), UnpackBudget::kBytesPerMade)) {
    host.Explain({"archive-too-large", archivePath, ""});
    return -1;
  }

  ZipEntryRecord record;
  for (std::uint64_t index = 0; index < entries; ++index) {
    // An entry whose directory record cannot be read has no name to place
    // it by; going on would leave it out unnoticed.
    if (!archive.ReadRecord(index, record)) {
      host.Explain({"entry-record-unreadable", archivePath, ""});
      result = -1;
      break;
    }
    const std::string name = archive_detail::EntryNameInLocale(record.storedName, record.unicodeName);
    const std::string outputPath = destination + "/" + name;
    const std::string tail = outputPath.substr(outputPath.rfind('/') + 1);

    // Opened before the filter test: an entry that cannot be opened ends the
    // extraction even when the filter would skip it.
    OpenZipEntry entry(archive, index, record);
    if (!entry.IsOpen()) {
      host.Explain({RefusalCode(entry.refusal()), name, std::to_string(record.method)});
      result = -1;
      break;
    }
    // Names are read into a buffer of kNameBufferSize bytes: a longer one
    // could be neither filtered nor placed, nor one that grows beyond it in
    // the locale's character set.
    if (record.storedName.size() >= kNameBufferSize || name.size() >= kNameBufferSize) {
      host.Explain({"entry-name-too-long", name, ""});
      result = -1;
      break;
    }

    if (filter && !PassesFilter(outputPath)) {
      host.Explain({"entry-filtered-out", name, ""});
      continue;
    }
    // Nothing is created for a name that would lead outside the destination.
    if (!archive_detail::StaysInsideDestination(name)) {
      host.Explain({"entry-name-refused", name, ""});
      result = -1;
      break;
    }
    // Whatever it holds, what an entry makes takes room.
    if (!run.Take(UnpackBudget::kBytesPerMade)) {
      host.Explain({"archive-too-large", archivePath, ""});
      result = -1;
      break;
    }
    CreateFolderPath(host, outputPath, "");
    if (tail.empty()) {
      host.Explain({"entry-unpacked", name, ""});
      continue;
    }
    const EntryCopy copy = CopyEntryToFile(host, entry, outputPath, archiveData, run, record.size);
    if (copy.pastTheBound) {
      host.Explain({"archive-too-large", archivePath, ""});
      result = -1;
      break;
    }
    // Data that do not match their checksum, or that end before or go on
    // after the recorded size, are damaged. The reader checks the checksum
    // and the size for every entry as it reaches the end of the data (the
    // last read fails), the entry stops any data past the size, and the
    // size is compared here as well.
    const bool damaged =
        copy.noData || (copy.readFailed && entry.Damaged()) || (!copy.readFailed && copy.delivered != record.size);
    if ((!copy.created && !copy.readFailed && !copy.noData) || (copy.readFailed && !damaged)) {
      host.Explain({copy.readFailed ? "entry-read-failed" : "entry-file-not-made", name, ""});
      result = -1;
      break;
    }
    if (copy.writeFailed) {
      host.Explain({"entry-write-failed", name, ""});
      result = -1;
    }
    if (damaged) {
      host.Explain({"entry-damaged", name, std::to_string(record.size) + " " + std::to_string(copy.delivered)});
      result = -1;
      break;
    }
    host.Explain({"entry-unpacked", name, std::to_string(copy.delivered)});
  }
  return result;
}
