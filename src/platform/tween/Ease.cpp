/*
 * Turns an easing and a time into progress, and converts easings to and from the names used in
 * scene data. Both jobs rest on the enum's numbering: after Linear and Spring, each family holds
 * three consecutive values. An ease's offset from the first of them, divided by 3, picks the
 * family, and the remainder picks the shape. Reordering the enum, the family table or the shapes
 * alone would pair names with wrong curves.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <numbers>

#include "platform/data/Reflect.h"

namespace platform {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Each family is defined once by its "in" curve; out and in-out are derived from it.
float quad(float t) { return t * t; }
float cubic(float t) { return t * t * t; }
float quart(float t) { return t * t * t * t; }
float quint(float t) { return t * t * t * t * t; }
float sine(float t) { return 1.0f - std::cos(t * kPi / 2.0f); }
// The formula gives 2^-10, about 0.001, at t = 0, hence the explicit zero.
float expo(float t) { return t <= 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f); }
float circ(float t) { return 1.0f - std::sqrt(1.0f - t * t); }

// Dips to about -0.1 near t = 0.42 before rising to 1.
float back(float t) {
  constexpr float kOvershoot = 1.70158f;
  return (kOvershoot + 1.0f) * t * t * t - kOvershoot * t * t;
}

// The ends are returned outright because the formula gives about -0.0005 at t = 0. One full swing
// takes 0.3 of t.
float elastic(float t) {
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  constexpr float kPeriod = 2.0f * kPi / 3.0f;
  return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kPeriod);
}

float bounceOut(float t) {
  constexpr float kScale = 7.5625f, kSpan = 2.75f;
  if (t < 1.0f / kSpan) return kScale * t * t;
  // Three smaller hops, each a parabola around its centre resting on a higher floor.
  float centre = 2.625f, floor = 0.984375f;
  // Neighbouring pieces meet at 1: at t = 2/2.75 this hop gives 0.5 * 0.5 + 0.75, and the next
  // 0.25 * 0.25 + 0.9375.
  if (t < 2.0f / kSpan) {
    centre = 1.5f;
    floor = 0.75f;
  } else if (t < 2.5f / kSpan) {
    centre = 2.25f;
    floor = 0.9375f;
  }
  t -= centre / kSpan;
  return kScale * t * t + floor;
}
// Mirrored because the family table holds "in" curves; the Out shape mirrors it back.
float bounce(float t) { return 1.0f - bounceOut(1.0f - t); }

float linear(float t) { return t; }

// At t = 1 rest is 0, which removes the oscillation and the extra scale, leaving exactly 1.
float spring(float t) {
  const float rest = 1.0f - t;
  return (std::sin(kPi * t * (0.2f + 2.5f * t * t * t)) * std::pow(rest, 2.2f) + t) * (1.0f + 1.2f * rest);
}

using Curve = float (*)(float);

enum class Shape { In, Out, InOut };

float shaped(Curve in, Shape shape, float t) {
  switch (shape) {
    case Shape::In: return in(t);
    case Shape::Out: return 1.0f - in(1.0f - t);
    // Two half-size copies meeting at 0.5; quad at t = 0.75 gives 1 - 0.25 / 2 = 0.875.
    case Shape::InOut: return t < 0.5f ? in(2.0f * t) / 2.0f : 1.0f - in(2.0f - 2.0f * t) / 2.0f;
  }
  return t;
}

struct Family {
  std::string_view name;
  Curve in;
};

// Same order as the In/Out/InOut triples of the enum.
constexpr std::array<Family, 10> kFamilies{{{"Quad", quad},
                                            {"Cubic", cubic},
                                            {"Quart", quart},
                                            {"Quint", quint},
                                            {"Sine", sine},
                                            {"Expo", expo},
                                            {"Circ", circ},
                                            {"Back", back},
                                            {"Elastic", elastic},
                                            {"Bounce", bounce}}};

constexpr int kFirstFamilyEase = int(Ease::InQuad);
// Checks the count only (2 + 3 * 10 = 32), not the order.
static_assert(kFirstFamilyEase + 3 * int(kFamilies.size()) == kEaseCount,
              "every easing family needs its In, Out and InOut enumerators");

constexpr std::array<std::string_view, 3> kShapePrefixes{"In", "Out", "InOut"};

const std::array<std::string, kEaseCount>& names() {
  // Built on first use and kept until exit, so the views easeName returns stay valid.
  static const std::array<std::string, kEaseCount> table = [] {
    std::array<std::string, kEaseCount> out;
    out[int(Ease::Linear)] = "Linear";
    out[int(Ease::Spring)] = "Spring";
    for (int i = kFirstFamilyEase; i < kEaseCount; ++i) {
      const int family = (i - kFirstFamilyEase) / 3, shape = (i - kFirstFamilyEase) % 3;
      out[i] = std::string(kShapePrefixes[shape]) + std::string(kFamilies[family].name);
    }
    return out;
  }();
  return table;
}

}  // namespace

float evaluate(Ease ease, float t) {
  // circ and spring need this: past 1, their square root and power would give NaN.
  t = std::clamp(t, 0.0f, 1.0f);
  if (ease == Ease::Linear) return linear(t);
  if (ease == Ease::Spring) return spring(t);
  // OutCubic is 6, so index 4: family 1 (Cubic), shape 1 (Out).
  const int index = int(ease) - kFirstFamilyEase;
  return shaped(kFamilies[index / 3].in, Shape(index % 3), t);
}

std::string_view easeName(Ease ease) { return names()[int(ease)]; }

std::optional<Ease> easeFromName(std::string_view name) {
  const auto& table = names();
  for (int i = 0; i < kEaseCount; ++i)
    if (table[i] == name) return Ease(i);
  return std::nullopt;
}

std::string easeNameList() {
  std::string list;
  for (const std::string& name : names()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

void FieldHook<Ease>::save(Ease value, Json& out) { out = std::string(easeName(value)); }

std::string FieldHook<Ease>::load(Ease& value, const Json& json, LoadContext*) {
  // The type is tested first because get<std::string>() throws on other JSON types.
  const std::optional<Ease> ease = json.is_string() ? easeFromName(json.get<std::string>()) : std::nullopt;
  // On failure value keeps what it held; an empty return means success.
  if (!ease) return "unknown ease " + json.dump() + " (expected one of: " + easeNameList() + ")";
  value = *ease;
  return "";
}

}  // namespace platform
