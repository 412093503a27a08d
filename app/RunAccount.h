#pragma once

// The run's own account: from what a real run explains (see ProductRun.h),
// one record per product run that installed a model or failed, written to
// the system log through the host as it ends (see AccountRecord.h). A run
// that finds every model up to date leaves no record; neither does an
// extract-only run that succeeds.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/AccountRecord.h"
#include "platform/Host.h"

namespace app {

class RunAccount {
 public:
  // `user`: the real user's name; `sudoUser`: who used sudo, or "".
  RunAccount(platform::Host& host, std::string user, std::string sudoUser);

  // Takes one explanation of the run: the real host's explanation sink.
  void Take(const platform::Explanation& explanation);

 private:
  struct Refusal {
    std::string object;
    std::string reason;
  };
  struct Installed {
    std::string name;
    std::string before;
    std::string folder;  // the model's folder in the store
  };

  void Begin(const platform::Explanation& explanation);
  void End(bool failed);
  // A step's explanation other than its progress: the first one that a
  // refusal of the system explains, else the first one, tells the failure.
  void NoteProblem(const platform::Explanation& explanation);
  // The ProfileVersion the store's montype.xml of an installed model gives.
  std::string VersionAfter(const std::string& folder);

  platform::Host& host_;
  std::string user_;
  std::string sudoUser_;
  bool running_ = false;
  bool reading_ = false;  // the account's own reads explain nothing to it
  std::string product_;
  std::string location_;
  std::string package_;
  std::string step_;
  std::map<std::string, std::string> installedBefore_;  // by model, from the selection
  std::vector<Installed> installed_;
  std::optional<Refusal> pending_;  // the system's last refusal, not yet explained by the logic
  // The step's problem: its code, object and the refusal that explains it.
  struct Problem {
    std::string code;
    std::string object;
    std::optional<Refusal> refusal;
  };
  std::optional<Problem> problem_;
  std::optional<Problem> failure_;
  std::string failedStep_;
};

}  // namespace app
