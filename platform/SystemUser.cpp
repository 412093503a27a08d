/*
 * Turns user ids into names through the password database, falling back to the decimal id when no
 * entry is found, and reads the sudo caller from the environment.
 */
#include "platform/SystemUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

std::string UserNameOf(unsigned uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // Where sysconf gives no size limit (-1 or 0), a 16384-byte buffer is used instead.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

std::string RealUserName() { return UserNameOf(::getuid()); }

std::string SudoUserName() {
  const char* user = std::getenv("SUDO_USER");
  return user != nullptr ? user : "";
}

}  // namespace platform
