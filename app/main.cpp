#include "app/LumoraMonitorFileSetting.h"
#include "app/RunAccount.h"
#include "platform/LinuxHost.h"
#include "platform/SystemUser.h"

int main(int argc, char** argv) {
  platform::LinuxHost host;
  // The run's own account hears what the run explains, and leaves its
  // record in the system log.
  app::RunAccount account(host, platform::RealUserName(), platform::SudoUserName());
  host.SetExplanationSink([&account](const platform::Explanation& explanation) { account.Take(explanation); });
  // The run result -1 leaves the process as exit status 255.
  return RunLumoraMonitorFileSetting(host, argc, argv);
}
