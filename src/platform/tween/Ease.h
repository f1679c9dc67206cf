#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/Values.h"

namespace platform {

// Easing curves map normalised time t in [0, 1] to progress; every curve gives 0 at t = 0 and 1
// at t = 1 (some overshoot in between). Scene data names them by the enumerator's name.
enum class Ease {
  Linear,
  Spring,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr int kEaseCount = int(Ease::InOutBounce) + 1;

// t is clamped to [0, 1] first.
float evaluate(Ease ease, float t);

std::string_view easeName(Ease ease);
std::optional<Ease> easeFromName(std::string_view name);
// "Linear, Spring, InQuad, ..." for load errors that list the valid names.
std::string easeNameList();

// Scene data names an ease ("OutExpo"); any other value fails the load and lists the names.
template <>
struct FieldHook<Ease> {
  static std::string load(Ease& value, const Json& json, LoadContext* context);
  static void save(Ease value, Json& out);
};

}  // namespace platform
