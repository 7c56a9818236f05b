// Channels are grouped by their count, the groups in the order of their first
// channel in the file, so that the line reads as the channels stand.
#include "columns/dropped_values.h"

#include <vector>

namespace quintrel {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& items) {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += i + 1 == items.size() ? " and " : ", ";
    s += items[i];
  }
  return s;
}

}  // namespace

std::string dropped_values_line(std::string_view name, int npts, std::span<const int> chnlist,
                                std::span<const int> counts) {
  struct Group {
    int last;
    std::vector<std::string> chns;
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < counts.size() && i < chnlist.size(); ++i) {
    if (counts[i] <= npts) continue;
    std::string chn = "Chn " + std::to_string(chnlist[i]);
    bool joined = false;
    for (Group& g : groups) {
      if (g.last == counts[i]) {
        g.chns.push_back(chn);
        joined = true;
        break;
      }
    }
    if (!joined) groups.push_back(Group{counts[i], {chn}});
  }
  if (groups.empty()) return "";

  std::string first = std::to_string(static_cast<long long>(npts) + 1);
  std::string line =
      std::string(name) + " ends at row " + std::to_string(npts) + " with the shortest channel: ";
  bool one_value = groups.size() == 1 && groups[0].chns.size() == 1 && groups[0].last == npts + 1;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) line += g + 1 == groups.size() ? ", and " : ", ";
    const Group& grp = groups[g];
    line += grp.last == npts + 1 ? "value " + first
                                 : "values " + first + " to " + std::to_string(grp.last);
    line += " of " + listed(grp.chns);
  }
  return line + (one_value ? " is not in it" : " are not in it");
}

}  // namespace quintrel
