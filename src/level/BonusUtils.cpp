/*
 * Draws a gate's bonus, its type first and then a value from that type's own table, and turns a
 * bonus into a label or into the runners a crowd gains by it.
 */
#include "level/BonusUtils.h"

#include <algorithm>

#include <cstdint>

#include "platform/core/Random.h"

namespace game {

BonusUtils::BonusType BonusUtils::GetRandomBonusType() {
  constexpr std::array<BonusType, 2> kTypes{BonusType::Add, BonusType::Multiply};
  return kTypes[size_t(platform::Random::range(0, int(kTypes.size())))];
}

Bonus BonusUtils::GetRandomBonus() {
  const BonusType type = GetRandomBonusType();
  switch (type) {
    case BonusType::Multiply:
      return Bonus(type, multiplyValues[size_t(platform::Random::range(0, int(multiplyValues.size())))]);
    case BonusType::Add: return Bonus(type, addValues[size_t(platform::Random::range(0, int(addValues.size())))]);
  }
  return Bonus(type, 0);
}

int BonusUtils::GetRunnersAmountToAdd(int currentRunnersAmount, const Bonus& bonus) {
  switch (bonus.GetBonusType()) {
    case BonusType::Add: return bonus.GetValue();
    case BonusType::Multiply: {
      // Worked in 64 bits and held where the crowd count stays an int: a huge crowd at a
      // multiplier tops out instead of wrapping negative.
      const int64_t current = currentRunnersAmount;
      // Only the gain is returned: 20 runners at x3 end at 60, so 40 are added.
      const int64_t added = current * bonus.GetValue() - current;
      // The bounds keep current plus added inside an int, not just added: 2,000,000,000 runners at
      // x2 would gain as many again, but are held to 147,483,647, which brings the crowd to
      // INT32_MAX.
      return int(std::clamp<int64_t>(added, INT32_MIN - std::min<int64_t>(current, 0),
                                     INT32_MAX - std::max<int64_t>(current, 0)));
    }
  }
  return 0;
}

std::string BonusUtils::GetBonusString(const Bonus& bonus) {
  const std::string digits = std::to_string(bonus.GetValue());
  switch (bonus.GetBonusType()) {
    case BonusType::Add: return "+" + digits;
    case BonusType::Multiply: return "x" + digits;
  }
  return digits;
}

}  // namespace game
