#pragma once
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ads/AdConfig.h"
#include "platform/ads/AdSystem.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/time/WallClock.h"
#include "services/GoogleAdsController.h"
#include "support/Harness.h"

namespace game::testing {

// A headless world with the local ad service joined to its frame, as the program runs it.
class AdsSession : public ::testing::Test {
 protected:
  static platform::AdConfig quickConfig() {
    platform::AdConfig c;
    c.loadLatency = 0.25f;
    c.interstitialSeconds = 2.0f;
    c.rewardedSeconds = 3.0f;
    c.autoClose = true;
    return c;
  }
  // The quick configuration with `--ads`-style overrides applied.
  static platform::AdConfig quickConfig(const std::string& overrides) {
    auto parsed = platform::AdOverrides::parse(overrides);
    EXPECT_TRUE(parsed) << parsed.error();
    auto c = quickConfig();
    if (parsed) parsed->applyTo(c);
    return c;
  }
  void startAds(platform::AdConfig config = quickConfig()) {
    service = std::make_unique<platform::LocalAdService>(config);
    platform::Services::of(h.world).setAds(service.get());
    h.world.addSystem<platform::AdSystem>(h.world, *service);
  }
  ~AdsSession() override {
    platform::Services::of(h.world).setAds(nullptr);
    platform::WallClock::reset();
  }
  // The menu scene holds the controller; its start-up answers within a second.
  void startInMenu() {
    h.load("MainMenu");
    ASSERT_TRUE(h.stepUntil(
        [&] {
          return GoogleAdsController::statics(h.world).instance &&
                 GoogleAdsController::statics(h.world).instance->rewardedAd;
        },
        120));
    h.step(60);
  }
  void seconds(float s) { h.step(int(s * 60.0f + 0.5f)); }
  static int logged(const std::string& line) {
    const auto& lines = platform::Log::lines();
    return int(std::count_if(lines.begin(), lines.end(), [&](const platform::LogLine& l) { return l.text == line; }));
  }
  static int loggedContaining(const std::string& fragment) {
    const auto& lines = platform::Log::lines();
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const platform::LogLine& l) { return l.text.find(fragment) != std::string::npos; }));
  }
  GoogleAdsController& ads() { return *GoogleAdsController::statics(h.world).instance; }

  // Declared first: the service outlives the world and the handles in it.
  std::unique_ptr<platform::LocalAdService> service;
  platform::testing::Harness h;
};

}  // namespace game::testing
