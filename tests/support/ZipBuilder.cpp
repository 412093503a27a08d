/*
 * Builds zip archives byte by byte. For each entry, the local header, name, any local zip64 field,
 * the data and any data descriptor are appended to the archive, while the matching central record
 * builds up in a separate string. The central directory and the end record pointing at it follow
 * the last entry. SetEntryMethod and WithZip64EndRecords edit a finished archive starting from its
 * classic end record. UnicodePathField makes an extra field that callers pass as `centralExtra`.
 */
#include "tests/support/ZipBuilder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("BuildZip: ") + what);
}

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Little-endian: the highest byte is shifted in first, so the bytes 50 4B 05 06 read as
  // 0x06054b50. at() throws past the end.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                    (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

// Writes the low byte first.
void Write16(std::string& bytes, std::size_t at, int value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>((value >> 8) & 0xFF);
}

// Appends `value` in `count` little-endian bytes.
void Append(std::string& bytes, std::uint64_t value, int count) {
  // For example, Append(x, 0x0001, 2) adds 01 00, and any higher bytes of `value` are dropped.
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `content` as a raw deflate stream.
std::string Deflated(const std::string& content) {
  z_stream stream{};
  // Negative window bits give raw deflate with no zlib header or trailer, which is the form zip
  // entry data takes.
  Check(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
        "deflateInit2");
  // deflateBound gives room enough for one Z_FINISH call to end the stream, and the output is then
  // trimmed to total_out.
  std::string output(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  const int finished = deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  // Checked after deflateEnd, so the stream is freed before any throw.
  Check(finished == Z_STREAM_END, "deflate");
  return output;
}

}  // namespace

std::string BuildZip(const std::vector<ZipEntry>& entries) {
  constexpr int kVersion = 20;       // 2.0: folders and deflate
  constexpr int kZip64Version = 45;  // 4.5: zip64 fields
  // DOS dates pack (year minus 1980) at bit 9, the month at bit 5 and the day at bit 0, which
  // gives 0 + 32 + 1 = 33.
  constexpr int kDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the first date the format has
  // 0xFFFFFFFF tells readers to take the value from the zip64 field.
  constexpr std::uint64_t kSaturated = 0xFFFFFFFF;
  std::string archive;
  std::string directory;
  for (const ZipEntry& entry : entries) {
    // The CRC always covers the uncompressed content, whatever the method.
    const std::string data = entry.method == Z_DEFLATED ? Deflated(entry.content) : entry.content;
    const std::uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()));
    const std::uint64_t offset = archive.size();
    const bool described = (entry.flags & 0x8) != 0;
    const int version = entry.zip64 ? kZip64Version : kVersion;
    // The fields both headers share, from the version needed on, with the
    // checksum and sizes as given.
    const auto common = [&](std::uint64_t checksum, std::uint64_t packed, std::uint64_t unpacked) {
      std::string fields;
      Append(fields, version, 2);
      Append(fields, entry.flags, 2);
      Append(fields, static_cast<std::uint64_t>(entry.method), 2);
      Append(fields, 0, 2);  // time
      Append(fields, kDate, 2);
      Append(fields, checksum, 4);
      Append(fields, packed, 4);
      Append(fields, unpacked, 4);
      Append(fields, entry.name.size(), 2);
      return fields;
    };

    std::string localExtra;
    // The local zip64 field holds the uncompressed size and then the compressed size, 8 bytes
    // each, and only when the local header carries sizes.
    if (entry.zip64 && !described) {
      Append(localExtra, 0x0001, 2);
      Append(localExtra, 16, 2);
      Append(localExtra, entry.content.size(), 8);
      Append(localExtra, data.size(), 8);
    }
    Append(archive, 0x04034b50, 4);
    if (described) {
      // With bit 3, the local CRC and sizes are zeros, and the descriptor after the data carries
      // them.
      archive += common(0, 0, 0);
    } else if (entry.zip64) {
      archive += common(crc, kSaturated, kSaturated);
    } else {
      archive += common(crc, data.size(), entry.content.size());
    }
    Append(archive, localExtra.size(), 2);
    archive += entry.name + localExtra + data;
    if (described) {
      // Descriptor sizes are 8 bytes wide for zip64 entries and 4 bytes otherwise.
      const int sizeWidth = entry.zip64 ? 8 : 4;
      Append(archive, 0x08074b50, 4);
      Append(archive, crc, 4);
      Append(archive, data.size(), sizeWidth);
      Append(archive, entry.content.size(), sizeWidth);
    }

    std::string centralExtra;
    if (entry.zip64) {
      Append(centralExtra, 0x0001, 2);
      // 24 bytes: the uncompressed size, the compressed size and the local header's offset, in
      // that order.
      Append(centralExtra, 24, 2);
      Append(centralExtra, entry.content.size(), 8);
      Append(centralExtra, data.size(), 8);
      Append(centralExtra, offset, 8);
    }
    // The caller's extra bytes follow the zip64 field.
    centralExtra += entry.centralExtra;
    Append(directory, 0x02014b50, 4);
    Append(directory, version, 2);  // made by
    // The central record always holds the real CRC, even for bit-3 entries.
    directory += entry.zip64 ? common(crc, kSaturated, kSaturated) : common(crc, data.size(), entry.content.size());
    Append(directory, centralExtra.size(), 2);
    Append(directory, 0, 2);  // comment
    Append(directory, 0, 2);  // disk
    Append(directory, 0, 2);  // internal attributes
    Append(directory, 0, 4);  // external attributes
    Append(directory, entry.zip64 ? kSaturated : offset, 4);
    directory += entry.name + centralExtra;
  }
  // Taken before the directory is appended, so the end record points at the directory's first
  // byte.
  const std::uint64_t directoryOffset = archive.size();
  archive += directory;
  Append(archive, 0x06054b50, 4);
  Append(archive, 0, 4);  // disk numbers
  // The entry count is given twice, for this disk and in total, in 2 bytes, so Append keeps only
  // its low 16 bits.
  Append(archive, entries.size(), 2);
  Append(archive, entries.size(), 2);
  Append(archive, directory.size(), 4);
  Append(archive, directoryOffset, 4);
  Append(archive, 0, 2);  // comment
  return archive;
}

void SetEntryMethod(std::string& archive, std::size_t index, int method) {
  // The end-of-central-directory record is the last 22 bytes (no comment).
  const std::size_t end = archive.size() - 22;
  if (archive.size() < 22 || Read32(archive, end) != 0x06054b50) {
    throw std::runtime_error("SetEntryMethod: no end-of-central-directory record");
  }
  // Offset 16 of the end record holds the central directory's offset.
  std::size_t central = Read32(archive, end + 16);
  for (std::size_t i = 0; i < index; ++i) {
    // A central record is 46 fixed bytes plus its name, extra and comment lengths (offsets 28, 30
    // and 32), so a 5-byte name with nothing else takes 51 bytes.
    central += 46 + Read16(archive, central + 28) + Read16(archive, central + 30) +
               Read16(archive, central + 32);
  }
  if (Read32(archive, central) != 0x02014b50) {
    throw std::runtime_error("SetEntryMethod: no such entry");
  }
  // The method sits at offset 10 of a central record and at offset 8 of a local header. The local
  // header's offset is found at central offset 42.
  Write16(archive, central + 10, method);
  Write16(archive, Read32(archive, central + 42) + 8, method);
}

std::string WithZip64EndRecords(const std::string& archive, bool saturate) {
  const std::size_t end = archive.size() - 22;
  if (archive.size() < 22 || Read32(archive, end) != 0x06054b50) {
    throw std::runtime_error("WithZip64EndRecords: no end-of-central-directory record");
  }
  // Offsets 10, 12 and 16 of the end record hold the total entry count, the directory size and the
  // directory offset.
  const std::uint64_t entries = Read16(archive, end + 10);
  const std::uint64_t directorySize = Read32(archive, end + 12);
  const std::uint64_t directoryOffset = Read32(archive, end + 16);

  // The classic record is cut off, so the zip64 record starts at `end`, and the locator points
  // there.
  std::string result = archive.substr(0, end);
  Append(result, 0x06064b50, 4);
  // 56 record bytes minus the 12 bytes of signature and this size field.
  Append(result, 44, 8);  // the record's size after this field
  Append(result, 45, 2);  // made by
  Append(result, 45, 2);  // needed to extract
  Append(result, 0, 4);   // this disk
  Append(result, 0, 4);   // the directory's disk
  Append(result, entries, 8);
  Append(result, entries, 8);
  Append(result, directorySize, 8);
  Append(result, directoryOffset, 8);
  Append(result, 0x07064b50, 4);
  // The disk holding the zip64 record.
  Append(result, 0, 4);
  Append(result, end, 8);  // where the zip64 record stands
  Append(result, 1, 4);    // disks in all
  Append(result, 0x06054b50, 4);
  Append(result, 0, 4);  // disk numbers
  Append(result, saturate ? 0xFFFF : entries, 2);
  Append(result, saturate ? 0xFFFF : entries, 2);
  Append(result, saturate ? 0xFFFFFFFF : directorySize, 4);
  Append(result, saturate ? 0xFFFFFFFF : directoryOffset, 4);
  Append(result, 0, 2);  // comment length
  return result;
}

std::string UnicodePathField(const std::string& storedName, const std::string& utf8Name) {
  std::string field;
  // The size counts the version byte, the 4-byte CRC and the name, so a 3-byte name gives 8.
  Append(field, 0x7075, 2);
  Append(field, 5 + utf8Name.size(), 2);
  Append(field, 1, 1);
  // The CRC of the stored name ties this field to the name it replaces.
  Append(field, crc32(0, reinterpret_cast<const Bytef*>(storedName.data()), static_cast<uInt>(storedName.size())),
         4);
  return field + utf8Name;
}

}  // namespace testing_support
