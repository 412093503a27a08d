#pragma once

// Who runs the tool, as the run's own account names them.

#include <string>

namespace platform {

// The name of the user `uid`, or the number where the system knows no name.
std::string UserNameOf(unsigned uid);
// The name of the process's real user: who ran the tool, also under sudo.
std::string RealUserName();
// The user who ran sudo to start the tool (SUDO_USER), or "".
std::string SudoUserName();

}  // namespace platform
