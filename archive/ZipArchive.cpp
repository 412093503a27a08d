#include "archive/ZipArchive.h"

#include "archive/ArchiveStart.h"

namespace archive_detail {
namespace {

constexpr unsigned long kEncryptedFlag = 0x1;

ArchiveStream& StreamOf(voidpf opaque) { return *static_cast<ArchiveStream*>(opaque); }

voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int) {
  return StreamOf(opaque).file != nullptr ? opaque : nullptr;
}

uLong ZCALLBACK ReadStream(voidpf opaque, voidpf, void* buffer, uLong size) {
  ArchiveStream& stream = StreamOf(opaque);
  const std::ptrdiff_t count = stream.file->Read(buffer, size);
  if (count < 0) {
    stream.failed = true;
    return 0;
  }
  stream.position += static_cast<std::uint64_t>(count);
  return static_cast<uLong>(count);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf opaque, voidpf) {
  const ArchiveStream& stream = StreamOf(opaque);
  return stream.position - stream.start;
}

long ZCALLBACK SeekStream(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  ArchiveStream& stream = StreamOf(opaque);
  std::uint64_t base = stream.start;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = stream.position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = stream.size;
      break;
    default:
      return -1;
  }
  // The offset is unsigned; a step back arrives wrapped around.
  const std::uint64_t target = base + offset;
  if (target < stream.start || target > stream.size || !stream.file->Seek(target)) return -1;
  stream.position = target;
  return 0;
}

int ZCALLBACK CloseStream(voidpf, voidpf) { return 0; }

int ZCALLBACK StreamError(voidpf opaque, voidpf) { return StreamOf(opaque).failed ? 1 : 0; }

}  // namespace

ZipArchive::ZipArchive(platform::Host& host, const std::string& path) {
  stream_.file = host.OpenForReading(path);
  if (stream_.file == nullptr || !stream_.file->Size(stream_.size)) return;
  stream_.start = LocateArchiveStart(*stream_.file, stream_.size);
  stream_.position = stream_.start;
  if (!stream_.file->Seek(stream_.start)) return;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenStream;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = StreamError;
  functions.opaque = &stream_;
  handle_ = unzOpen2_64(path.c_str(), &functions);
}

ZipArchive::~ZipArchive() {
  if (handle_ != nullptr) unzClose(handle_);
}

namespace {

OpenZipEntry::Refusal RefusalOf(unzFile archive, unsigned long method, unsigned long flags) {
  if ((flags & kEncryptedFlag) != 0) return OpenZipEntry::Refusal::kEncrypted;
  if (method != 0 && method != Z_DEFLATED) return OpenZipEntry::Refusal::kMethod;
  return unzOpenCurrentFile(archive) == UNZ_OK ? OpenZipEntry::Refusal::kNone : OpenZipEntry::Refusal::kReader;
}

}  // namespace

OpenZipEntry::OpenZipEntry(unzFile archive, unsigned long method, unsigned long flags)
    : archive_(archive), refusal_(RefusalOf(archive, method, flags)), open_(refusal_ == Refusal::kNone) {}

OpenZipEntry::~OpenZipEntry() {
  if (open_) unzCloseCurrentFile(archive_);
}

int OpenZipEntry::Read(void* buffer, unsigned size) {
  return unzReadCurrentFile(archive_, buffer, size);
}

int OpenZipEntry::Close() {
  if (!open_) return UNZ_OK;
  open_ = false;
  return unzCloseCurrentFile(archive_);
}

}  // namespace archive_detail
