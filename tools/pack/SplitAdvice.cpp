/*
 * Sorts the models largest first and puts each into the first group that still has room for it,
 * opening a new group when none has. The groups are then written as one sentence of advice. A
 * model that is larger than the capacity on its own ends the advice before any grouping.
 */
#include "tools/pack/SplitAdvice.h"

#include <algorithm>

namespace pack {
namespace {

struct Group {
  std::vector<std::string> models;
  std::uint64_t amount = 0;
};

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text;
}

}  // namespace

std::string SplitAdvice(std::vector<ModelShare> models, std::uint64_t capacity,
                        const std::string& unit, const std::string& bound) {
  // The sort is stable, so models of equal amount keep the order they were given in, and the same
  // input always gives the same advice.
  std::stable_sort(models.begin(), models.end(),
                   [](const ModelShare& a, const ModelShare& b) { return a.amount > b.amount; });
  // After the sort only the front model can go beyond the capacity alone; if it fits, every model
  // fits into some group.
  if (!models.empty() && models.front().amount > capacity) {
    return "the model " + models.front().name + " alone takes " +
           std::to_string(models.front().amount) + " " + unit + ", more than " + bound +
           ": make its files smaller";
  }
  std::vector<Group> groups;
  for (const ModelShare& model : models) {
    auto room = std::find_if(groups.begin(), groups.end(), [&](const Group& group) {
      return group.amount + model.amount <= capacity;
    });
    // For example, capacity 10 and amounts 6, 5, 4: 6 opens A, 5 does not fit beside it (11) and
    // opens B, and 4 joins A (10). The result is {6, 4} and {5}.
    if (room == groups.end()) room = groups.insert(groups.end(), Group{});
    room->models.push_back(model.name);
    room->amount += model.amount;
  }
  // A single group means all models already fit within the capacity together, so splitting cannot
  // help.
  if (groups.size() < 2) return "make its files smaller";
  std::string text =
      "split its models over " + std::to_string(groups.size()) + " profile folders: ";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Nothing goes before the first group, " and " before the last, and "; " between the others.
    text += (i == 0                   ? ""
             : i + 1 == groups.size() ? " and "
                                      : "; ") +
            Joined(groups[i].models) + " (" + std::to_string(groups[i].amount) + " " + unit + ")";
  }
  return text + ", each with its profile element in package.xml";
}

}  // namespace pack
