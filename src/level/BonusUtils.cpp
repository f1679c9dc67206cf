/*
 * Draws random gate bonuses, turns a bonus into the number of runners to add and formats its
 * label.
 */
#include "level/BonusUtils.h"

#include "platform/core/Random.h"

namespace game {

BonusUtils::BonusType BonusUtils::GetRandomBonusType() {
  constexpr std::array<BonusType, 2> kTypes{BonusType::Add, BonusType::Multiply};
  // The index is valid only if range excludes its upper bound, which is the array size here.
  return kTypes[size_t(platform::Random::range(0, int(kTypes.size())))];
}

Bonus BonusUtils::GetRandomBonus() {
  // The type is drawn first, so the longer add list does not make Add likelier.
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
    // The current crowd is subtracted because it is already there: 10 runners with x3 give 30 - 10
    // = 20 to add.
    case BonusType::Multiply: return currentRunnersAmount * bonus.GetValue() - currentRunnersAmount;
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
