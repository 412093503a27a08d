#include "archive/Zip64Field.h"

#include <cstddef>

#include "archive/LittleEndian.h"

namespace archive_detail {
namespace {

constexpr std::uint64_t kZip64FieldId = 0x0001;

// The data of the zip64 field among the extra fields `extra`, or an empty
// view when there is none. Fields are an id and a data size (2 bytes each)
// followed by that much data.
std::string_view Zip64Data(std::string_view extra) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint64_t id = LittleEndian(extra, at, 2);
    const std::size_t size = LittleEndian(extra, at + 2, 2);
    if (at + 4 + size > extra.size()) break;
    if (id == kZip64FieldId) return extra.substr(at + 4, size);
    at += 4 + size;
  }
  return {};
}

// Takes the next 8-byte value of `data` at `at` into `value` where `value`
// is saturated and `data` holds one there.
void TakeWhereSaturated(std::string_view data, std::size_t& at, std::uint64_t& value) {
  if (value != kSaturated32 || at + 8 > data.size()) return;
  value = LittleEndian(data, at, 8);
  at += 8;
}

}  // namespace

void WidenCentralValues(std::string_view extra, WideValues& values) {
  const std::string_view data = Zip64Data(extra);
  std::size_t at = 0;
  TakeWhereSaturated(data, at, values.size);
  TakeWhereSaturated(data, at, values.packedSize);
  TakeWhereSaturated(data, at, values.offset);
}

void WidenLocalSizes(std::string_view extra, WideValues& values) {
  const std::string_view data = Zip64Data(extra);
  if (data.size() >= 16) {
    if (values.size == kSaturated32) values.size = LittleEndian(data, 0, 8);
    if (values.packedSize == kSaturated32) values.packedSize = LittleEndian(data, 8, 8);
    return;
  }
  std::size_t at = 0;
  TakeWhereSaturated(data, at, values.size);
  TakeWhereSaturated(data, at, values.packedSize);
}

}  // namespace archive_detail
