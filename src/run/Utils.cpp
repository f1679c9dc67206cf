/*
 * Switches screen groups on and off by opacity and input flags, and formats coin amounts.
 */
#include "run/Utils.h"

#include "platform/ui/ScreenGroup.h"

namespace Corvane {

namespace {
void setGroup(platform::ScreenGroup* cg, bool on) {
  cg->alpha = on ? 1.0f : 0.0f;
  cg->interactable = on;
  cg->blocksRaycasts = on;
}
}  // namespace

void Utils::EnableCG(platform::ScreenGroup* cg) { setGroup(cg, true); }
void Utils::DisableCG(platform::ScreenGroup* cg) { setGroup(cg, false); }

void Utils::HideAllCGs(const std::vector<platform::ScreenGroup*>& cgs, platform::ScreenGroup* toShow) {
  for (auto* group : cgs) {
    // If toShow is not in cgs, every listed group is hidden and toShow itself stays untouched.
    if (toShow && group == toShow) {
      EnableCG(toShow);
    } else {
      DisableCG(group);
    }
  }
}

std::string Utils::FormatAmountString(int amount) {
  // Negative amounts also leave here, so they are never grouped: -12345 stays "-12345".
  if (amount < 1000) return std::to_string(amount);
  // Groups of three digits separated by one space: 1 000, 12 345, 1 000 000.
  const std::string digits = std::to_string(amount);
  std::string out;
  // Length of the first group: "12345" gives 5 % 3 = 2, so "12" and then " 345". A remainder of 0
  // becomes 3, otherwise "123456" would start with a space.
  const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (size_t i = lead; i < digits.size(); i += 3) {
    out += ' ';
    out.append(digits, i, 3);
  }
  return out;
}

}  // namespace Corvane
