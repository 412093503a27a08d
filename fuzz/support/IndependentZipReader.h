#pragma once

// The same archive bytes read by an independent zip reader (libarchive),
// for the differential check of the zip fuzz target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_support {

struct IndependentEntry {
  std::string name;
  bool regularFile = false;
  // The reader reported the entry or its data as damaged, encrypted or
  // unreadable; `data` is then what it delivered before that.
  bool damaged = false;
  std::string data;
};

struct IndependentReading {
  // The reader could walk the whole directory; when false, `entries` holds
  // those it reached before it stopped.
  bool complete = false;
  std::vector<IndependentEntry> entries;
};

// Reads the archive in `bytes` (which may stand behind other bytes) with
// libarchive's seekable zip reader. Reads at most `maxDataBytes` of data in
// all; the entries after that count as not reached.
IndependentReading ReadIndependently(const std::uint8_t* bytes, std::size_t size, std::size_t maxDataBytes);

}  // namespace fuzz_support
