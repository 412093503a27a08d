#pragma once

// Sizes and offsets too large for their header fields: a header then holds
// 0xFFFFFFFF in the field and the value itself in its zip64 extra field
// (id 0x0001), as 8 bytes, in the order the fields stand in the header.

#include <cstdint>
#include <string_view>

namespace archive_detail {

inline constexpr std::uint64_t kSaturated32 = 0xFFFFFFFF;

// The values a header holds in its 4-byte size and offset fields, replaced
// from the zip64 field where they are saturated.
struct WideValues {
  std::uint64_t size = 0;        // unpacked
  std::uint64_t packedSize = 0;
  std::uint64_t offset = 0;      // of the local header; central records only
};

// Replaces the saturated values of a central record from its extra field
// `extra`; a value the field does not hold stays saturated.
void WidenCentralValues(std::string_view extra, WideValues& values);

// The same for a local header, whose zip64 field holds both sizes (unpacked,
// then packed) as soon as either is saturated; one of only 8 bytes holds the
// saturated one.
void WidenLocalSizes(std::string_view extra, WideValues& values);

}  // namespace archive_detail
