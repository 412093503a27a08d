#pragma once

// Sending one record to the system log's socket, as syslog(3) does, but never
// waiting: a log daemon that has stopped reading (its queue full) or that is
// not there makes the record be dropped, never the run wait or print.

#include <string>
#include <string_view>

namespace platform {

// The socket the system's log daemon (or the journal) listens on.
inline constexpr const char* kSystemLogSocket = "/dev/log";

// Sends `record` under `identifier` with this process's id, facility user,
// as an error or as information. False when it was dropped.
bool SendToSystemLog(std::string_view identifier, bool failure, std::string_view record,
                     const std::string& socketPath = kSystemLogSocket);

}  // namespace platform
