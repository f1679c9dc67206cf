/*
 * Gathers the ad settings from a JSON file and from the text of the --ads option, refusing bad
 * input with a message instead of falling back silently. The file is read over the defaults and
 * range-checked as a whole, while the option text is checked pair by pair into optional fields.
 * applyTo then lays those fields over a config, so a setting the option leaves out keeps its
 * earlier value. Both paths share checkAdSeconds, which keeps the limits on ad length the same for
 * each.
 */
#include "platform/ads/AdConfig.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>

namespace platform {

namespace {

using Json = nlohmann::json;

// True only when the whole text is a number: "5s" stops before the end and "" fails at once. On
// false, out is not to be relied on.
bool parseFloat(const std::string& text, float& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

std::string checkRanges(const AdConfig& c) {
  const auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
  if (!unit(c.fillRate)) return "fillRate must be within 0..1";
  if (!unit(c.failureRate)) return "failureRate must be within 0..1";
  // Written as a negated >= so that NaN, which fails every comparison, is refused too.
  if (!(c.loadLatency >= 0.0f)) return "loadLatency must not be negative";
  if (auto err = checkAdSeconds("interstitialSeconds", c.interstitialSeconds); !err.empty()) return err;
  return checkAdSeconds("rewardedSeconds", c.rewardedSeconds);
}

}  // namespace

std::string checkAdSeconds(std::string_view setting, float seconds) {
  // Both bounds are allowed, so 1 and 120 pass; NaN fails the comparisons and gets the message.
  if (seconds >= kMinAdSeconds && seconds <= kMaxAdSeconds) return "";
  char text[96];
  std::snprintf(text, sizeof text, " must be within %g..%g seconds", double(kMinAdSeconds), double(kMaxAdSeconds));
  return std::string(setting) + text;
}

Result<AdOverrides> AdOverrides::parse(const std::string& text) {
  AdOverrides o;
  // "off" counts only as the entire text; inside a list, as in "off,seed=3", it is a pair with no
  // value and ends in the error below.
  if (text == "off") {
    o.off = true;
    return o;
  }
  size_t start = 0;
  // The test is <= so that an empty last pair is still seen: "fill=1," and "" both reach the
  // error. In "fill=0.5,seed=7" the comma is at 8, so the next pair starts at 9; after the last
  // pair, start becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string pair = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    const size_t eq = pair.find('=');
    // Without "=", eq is npos and the key is the whole pair, with an empty value. A repeated key
    // overwrites the earlier one.
    const std::string key = pair.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
    float f = 0.0f;
    const bool number = parseFloat(value, f);
    const bool fraction = number && f >= 0.0f && f <= 1.0f;
    // A known key with a bad value fails its branch and falls through to the general error.
    if (key == "fill" && fraction) {
      o.fillRate = f;
    } else if (key == "failure" && fraction) {
      o.failureRate = f;
    } else if (key == "latency" && number && f >= 0.0f) {
      o.loadLatency = f;
    } else if ((key == "interstitial" || key == "rewarded") && number) {
      if (auto err = checkAdSeconds(key, f); !err.empty()) return Error{"--ads " + err};
      (key == "interstitial" ? o.interstitialSeconds : o.rewardedSeconds) = f;
    } else if (key == "autoclose" && (value == "0" || value == "1")) {
      o.autoClose = value == "1";
    } else if (key == "seed" && !value.empty()) {
      uint64_t seed = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      // Refuses trailing characters, a minus sign and numbers too big for 64 bits.
      if (ec != std::errc() || ptr != value.data() + value.size())
        return Error{"--ads seed expects a whole number, got \"" + value + "\""};
      o.seed = seed;
    } else {
      return Error{
          "--ads expects off or fill=0..1,failure=0..1,latency=S,interstitial=S,rewarded=S,seed=N,autoclose=0|1; got "
          "\"" +
          pair + "\""};
    }
  }
  return o;
}

// "off" sets only the fill rate, to zero, and comes first, so an explicit fillRate would win over
// it.
void AdOverrides::applyTo(AdConfig& c) const {
  if (off) c.fillRate = 0.0f;
  if (fillRate) c.fillRate = *fillRate;
  if (failureRate) c.failureRate = *failureRate;
  if (loadLatency) c.loadLatency = *loadLatency;
  if (interstitialSeconds) c.interstitialSeconds = *interstitialSeconds;
  if (rewardedSeconds) c.rewardedSeconds = *rewardedSeconds;
  if (seed) c.seed = *seed;
  if (autoClose) c.autoClose = *autoClose;
}

Result<AdConfig> loadAdConfig(const std::filesystem::path& file) {
  AdConfig c;
  std::ifstream in(file);
  // A file that cannot be opened counts as missing and gives the defaults.
  if (!in) return c;
  const std::string where = file.string() + ": ";
  Json j;
  try {
    j = Json::parse(in);
  } catch (const Json::parse_error& e) {
    return Error{where + e.what()};
  }
  if (!j.is_object()) return Error{where + "expected an object"};
  for (const auto& item : j.items()) {
    // Named, not bound: clang 14 (the browser build's) cannot capture structured bindings.
    const std::string& key = item.key();
    const Json& value = item.value();
    // text and number write to their target only when the JSON type fits, and report whether it
    // did.
    const auto text = [&](std::string& out) {
      if (!value.is_string() || value.get<std::string>().empty()) return false;
      out = value.get<std::string>();
      return true;
    };
    const auto number = [&](float& out) {
      if (!value.is_number()) return false;
      out = value.get<float>();
      return true;
    };
    bool good = false;
    // For seed and autoClose the comma operator assigns and then yields true, so a value of 0 or
    // false still counts as good. A seed of -1 or 1.5 is not an unsigned integer and is refused.
    if (key == "bannerUnitId")
      good = text(c.bannerUnitId);
    else if (key == "interstitialUnitId")
      good = text(c.interstitialUnitId);
    else if (key == "rewardedUnitId")
      good = text(c.rewardedUnitId);
    else if (key == "fillRate")
      good = number(c.fillRate);
    else if (key == "failureRate")
      good = number(c.failureRate);
    else if (key == "loadLatency")
      good = number(c.loadLatency);
    else if (key == "interstitialSeconds")
      good = number(c.interstitialSeconds);
    else if (key == "rewardedSeconds")
      good = number(c.rewardedSeconds);
    else if (key == "seed")
      good = value.is_number_unsigned() && (c.seed = value.get<uint64_t>(), true);
    else if (key == "autoClose")
      good = value.is_boolean() && (c.autoClose = value.get<bool>(), true);
    else
      return Error{where + "unknown key \"" + key + "\""};
    if (!good) return Error{where + key + ": wrong type or empty value " + value.dump()};
  }
  // Ranges are checked after all keys are in, so their order in the file does not matter.
  if (auto problem = checkRanges(c); !problem.empty()) return Error{where + problem};
  return c;
}

}  // namespace platform
