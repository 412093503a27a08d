#include <gtest/gtest.h>

#include <chrono>

#include "platform/LinuxHost.h"

namespace {

// Each pause lasts at least its length, however it gets there.
TEST(WritePauseTest, EachPauseLastsItsLength) {
  for (const unsigned milliseconds : {1u, 10u}) {
    platform::LinuxHost host("/nonexistent", milliseconds);
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      host.WritePause();
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(milliseconds));
    }
  }
}

}  // namespace
