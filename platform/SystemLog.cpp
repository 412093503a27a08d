/*
 * Formats a syslog-style line with priority, local time, identifier and process id, and sends it
 * once to a Unix socket without blocking. A datagram socket is tried first. A stream socket is
 * tried only when the listener at the path is of the other type.
 */
#include "platform/SystemLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Descriptor.h"

namespace platform {
namespace {

// The priority is facility plus severity: user (8) with information (6) gives "<14>", and with
// error (3) gives "<11>".
constexpr int kFacilityUser = 1 << 3;
constexpr int kSeverityError = 3;
constexpr int kSeverityInformation = 6;

// "<14>Dec 13 16:07:02 name[pid]: record", as syslog(3) writes it: the
// month in English whatever the locale.
std::string Datagram(std::string_view identifier, bool failure, std::string_view record) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char stamp[32];
  // %2d pads a one-digit day with a space, as in "Dec  3"; tm_mon % 12 keeps the index within the
  // table.
  std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12], local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  std::string datagram = "<";
  datagram += std::to_string(kFacilityUser + (failure ? kSeverityError : kSeverityInformation));
  datagram += '>';
  datagram += stamp;
  datagram += ' ';
  datagram += identifier;
  datagram += '[';
  datagram += std::to_string(::getpid());
  datagram += "]: ";
  datagram += record;
  return datagram;
}

}  // namespace

bool SendToSystemLog(std::string_view identifier, bool failure, std::string_view record,
                     const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its closing NUL must fit in sun_path; a longer path fails rather than being cut.
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const std::string datagram = Datagram(identifier, failure, record);
  // A datagram socket, as the log daemons and the journal offer; a stream
  // socket where that is what listens, its record ended by a line break.
  for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const Descriptor socket(::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      // EPROTOTYPE means the socket at the path is of another type; any other connect error ends
      // the attempt.
      if (errno == EPROTOTYPE && type == SOCK_DGRAM) continue;
      return false;
    }
    const std::string sent = type == SOCK_DGRAM ? datagram : datagram + "\n";
    // Success needs the whole record to go out in one send. MSG_NOSIGNAL keeps a closed peer from
    // raising SIGPIPE.
    return ::send(socket.get(), sent.data(), sent.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(sent.size());
  }
  return false;
}

}  // namespace platform
