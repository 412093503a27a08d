#pragma once

// The two things lumora-monitor-file-pack does: pack a source into a
// package, and take an existing package over into a source. Each returns
// the program's exit status.

#include <string>

namespace pack {

inline constexpr int kSucceeded = 0;
inline constexpr int kRefused = 1;
inline constexpr int kBadUsage = 2;

struct CommandSettings {
  bool json = false;
  std::string checkProgram;  // as given; "" to look for it
};

// Packs the source folder `source` into the package folder `package`.
int PackSource(const std::string& source, const std::string& package,
               const CommandSettings& settings);

// Unpacks the package folder `package` into the source folder `source`.
int TakeOver(const std::string& package, const std::string& source,
             const CommandSettings& settings);

}  // namespace pack
