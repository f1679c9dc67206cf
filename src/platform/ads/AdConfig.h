#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

namespace platform {

// How the local ad service behaves: the account's unit identifiers and the simulated network.
// Durations are seconds of game time.
struct AdConfig {
  std::string bannerUnitId = "local/banner";
  std::string interstitialUnitId = "local/interstitial";
  std::string rewardedUnitId = "local/rewarded";
  float fillRate = 1.0f;     // share of answered requests that bring an ad
  float failureRate = 0.0f;  // share of requests that fail with a network error
  float loadLatency = 0.5f;  // request to answer; also the start-up time of the client
  float interstitialSeconds = 5.0f;
  float rewardedSeconds = 10.0f;
  uint64_t seed = 1;
  // Close full-screen ads by themselves once their time is up (headless runs have no player).
  bool autoClose = false;
};

// How long a full-screen ad may last, in seconds: an ad the player cannot get past is no ad.
constexpr float kMinAdSeconds = 1.0f;
constexpr float kMaxAdSeconds = 120.0f;
// "" when an ad length is within those bounds, else the problem, naming the setting.
std::string checkAdSeconds(std::string_view setting, float seconds);

// Changes asked for on the command line: "off", or key=value pairs joined by commas
// (fill, failure, latency, interstitial, rewarded, seed, autoclose).
struct AdOverrides {
  bool off = false;
  std::optional<float> fillRate, failureRate, loadLatency, interstitialSeconds, rewardedSeconds;
  std::optional<uint64_t> seed;
  std::optional<bool> autoClose;

  // One line saying what is wrong for a text that is not of that form.
  static Result<AdOverrides> parse(const std::string& text);
  void applyTo(AdConfig& config) const;
};

// Reads the config file; a missing file gives the defaults, a broken one an error naming it.
Result<AdConfig> loadAdConfig(const std::filesystem::path& file);

}  // namespace platform
