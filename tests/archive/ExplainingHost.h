#pragma once

// A test host that also keeps the explanations it is given, each as
// "<code> <object>", to tell which of several failures an outcome was.

#include <string>
#include <vector>

#include "platform/testing/TestHost.h"

namespace archive_tests {

class ExplainingHost : public platform::TestHost {
 public:
  using TestHost::TestHost;

  void Explain(const platform::Explanation& explanation) override {
    explained.push_back(std::string(explanation.code) + " " + explanation.object);
  }

  std::vector<std::string> explained;
};

}  // namespace archive_tests
