/*
 * Checks the easing curves and their names. A table pins single points of chosen curves, while two
 * loops cast each index below kEaseCount to an Ease and test what must hold for all of them: ends
 * at 0 and 1, clamped time, and a name that leads back to its value. The loops need the enum
 * values to run without gaps from 0.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct EasePoint {
  Ease ease;
  float t;
  // InOutQuad shows how an in-out curve joins two halves: 2 * 0.25^2 = 0.125 at 0.25 and 1 - 2 *
  // 0.25^2 = 0.875 at 0.75. InBounce mirrors OutBounce: 1 - 0.765625 = 0.234375.
  float expected;
};

// Spring values worked out from its formula:
// e(t) = (sin(pi t (0.2 + 2.5 t^3)) (1 - t)^2.2 + t) (1 + 1.2 (1 - t)).
// The others pin each family's in/out/in-out shape at a point where the closed form is simple.
const EasePoint kKnownPoints[] = {
    {Ease::Spring, 0.0f, 0.0f},         {Ease::Spring, 0.1f, 0.3128766f},  {Ease::Spring, 0.25f, 0.6633367f},
    {Ease::Spring, 0.5f, 1.0510158f},   {Ease::Spring, 0.6f, 1.0821055f},  {Ease::Spring, 0.75f, 0.9863451f},
    {Ease::Spring, 0.9f, 1.0042181f},   {Ease::Spring, 1.0f, 1.0f},        {Ease::Linear, 0.3f, 0.3f},
    {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},      {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.75f, 0.875f},   {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InQuint, 0.5f, 0.03125f},    {Ease::InSine, 0.5f, 0.2928932f},  {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.5f, 0.5f},      {Ease::OutCirc, 0.5f, 0.8660254f}, {Ease::InBack, 0.5f, -0.0876975f},
    {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},
};

TEST(Ease, MatchesKnownValues) {
  for (const EasePoint& p : kKnownPoints) {
    SCOPED_TRACE(std::string(easeName(p.ease)) + " at " + std::to_string(p.t));
    EXPECT_NEAR(evaluate(p.ease, p.t), p.expected, 2e-6f);
  }
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClampsTime) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease ease = Ease(i);
    SCOPED_TRACE(std::string(easeName(ease)));
    EXPECT_NEAR(evaluate(ease, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(evaluate(ease, 1.0f), 1.0f, 1e-6f);
    // Times outside 0 to 1 must give the very value of the nearer end, so these compare without a
    // tolerance.
    EXPECT_EQ(evaluate(ease, -0.5f), evaluate(ease, 0.0f));
    EXPECT_EQ(evaluate(ease, 1.5f), evaluate(ease, 1.0f));
  }
}

TEST(Ease, EveryNameRoundTripsAndIsListed) {
  const std::string list = easeNameList();
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease ease = Ease(i);
    EXPECT_EQ(easeFromName(easeName(ease)), ease);
    EXPECT_NE(list.find(std::string(easeName(ease))), std::string::npos);
  }
  EXPECT_EQ(easeFromName("OutExpo"), Ease::OutExpo);
  // Lookup is case-sensitive and wants the whole name: "Springy" does not match on its prefix
  // "Spring".
  EXPECT_EQ(easeFromName("outexpo"), std::nullopt);
  EXPECT_EQ(easeFromName("Springy"), std::nullopt);
}

}  // namespace
}  // namespace platform
