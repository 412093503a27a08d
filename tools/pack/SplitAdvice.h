#pragma once

// How to split a profile whose archive goes beyond a bound: its models
// shared out over as few profiles as hold them, each within the bound.

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct ModelShare {
  std::string name;
  std::uint64_t amount = 0;  // what the model alone takes of the bounded measure
};

// A sentence that says how to share the models out, the largest first into
// the first profile with room, each profile holding at most `capacity`; or
// which model alone goes beyond it. `unit` names the measure ("bytes"),
// `bound` what holds at most `capacity` ("one monitor file holds").
std::string SplitAdvice(std::vector<ModelShare> models, std::uint64_t capacity,
                        const std::string& unit, const std::string& bound);

}  // namespace pack
