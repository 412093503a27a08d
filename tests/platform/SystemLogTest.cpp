// The run's record reaches the system log's socket as syslog(3) would send
// it, and a log daemon that reads no more, or none at all, never holds the
// run up.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>

#include "platform/Descriptor.h"
#include "platform/SystemLog.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::Descriptor;
using platform::SendToSystemLog;

// A datagram socket bound at `path`, as a log daemon's.
Descriptor Listener(const std::string& path) {
  // A datagram socket, so each recv returns one whole record.
  Descriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address keeps the last byte as the terminator, and a longer path is cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // A failed bind returns an empty Descriptor, which the tests check with valid().
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Descriptor();
  return socket;
}

TEST(SystemLog, TheRecordArrivesAsSyslogSendsIt) {
  testing_support::TempFolder folder;
  const std::string path = folder.str() + "/log";
  const Descriptor listener = Listener(path);
  ASSERT_TRUE(listener.valid());
  // The flag picks the priority: true gives <11> (user facility 1 × 8 + error 3), and false gives
  // <14> (8 + info 6).
  ASSERT_TRUE(SendToSystemLog("LumoraMonitorFileSetting", true, "outcome=\"failed\"", path));
  ASSERT_TRUE(SendToSystemLog("LumoraMonitorFileSetting", false, "outcome=\"installed\"", path));
  char buffer[512];
  const ssize_t first = ::recv(listener.get(), buffer, sizeof buffer, 0);
  ASSERT_GT(first, 0);
  const std::string pid = std::to_string(::getpid());
  // regex_match needs the whole datagram to match: a "Mmm dd hh:mm:ss" time with a space-padded
  // day, then the tag, the pid in brackets and the message, with nothing after it.
  EXPECT_TRUE(std::regex_match(std::string(buffer, first),
                               std::regex("<11>[A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d LumoraMonitorFileSetting\\[" +
                                          pid + "\\]: outcome=\"failed\"")))
      << std::string(buffer, first);
  const ssize_t second = ::recv(listener.get(), buffer, sizeof buffer, 0);
  ASSERT_GT(second, 0);
  // Only the priority prefix of the second record is checked.
  EXPECT_EQ(std::string(buffer, 4), "<14>");
}

TEST(SystemLog, ADaemonThatReadsNoMoreOrNoneAtAllNeverHoldsTheRunUp) {
  testing_support::TempFolder folder;
  const std::string path = folder.str() + "/log";
  // Before any socket is bound at the path, the send fails with false.
  EXPECT_FALSE(SendToSystemLog("LumoraMonitorFileSetting", false, "nobody listens", path));
  const Descriptor listener = Listener(path);
  ASSERT_TRUE(listener.valid());
  const auto start = std::chrono::steady_clock::now();
  int dropped = 0;
  // Nothing reads, so 500 sends overfill the listener's queue. Each send refused for lack of room
  // counts as dropped.
  for (int i = 0; i < 500; ++i) dropped += SendToSystemLog("LumoraMonitorFileSetting", false, "record", path) ? 0 : 1;
  EXPECT_GT(dropped, 0) << "the listener's queue never filled";
  // Staying under two seconds shows that the sends never waited for room.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
