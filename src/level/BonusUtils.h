#pragma once
#include <array>
#include <string>

namespace game {

class BonusUtils {
 public:
  enum class BonusType { Add = 0, Multiply = 1 };

  static constexpr std::array<int, 16> addValues{10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 80, 90, 100};
  static constexpr std::array<int, 7> multiplyValues{2, 3, 4, 5, 6, 7, 8};

  static class Bonus GetRandomBonus();
  // The runners to add so that the crowd ends at `current + value` or `current * value`.
  static int GetRunnersAmountToAdd(int currentRunnersAmount, const Bonus& bonus);
  static std::string GetBonusString(const Bonus& bonus);

 private:
  static BonusType GetRandomBonusType();
};

// One gate's bonus; a value type, copied into each door.
class Bonus {
 public:
  Bonus() = default;
  Bonus(BonusUtils::BonusType bonusType, int value) : bonusType(bonusType), value(value) {}

  BonusUtils::BonusType GetBonusType() const { return bonusType; }
  int GetValue() const { return value; }

  BonusUtils::BonusType bonusType = BonusUtils::BonusType::Add;
  int value = 0;
};

}  // namespace game
