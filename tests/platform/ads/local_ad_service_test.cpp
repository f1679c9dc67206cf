/*
 * Drives a local ad service with a clock moved by hand, and checks what its ads report back. Time
 * advances in steps of a sixtieth of a second, and each step hands the new time to the service,
 * which is when answers and closings reach the listeners. The service cases run with the network
 * on a worker thread and again on the main thread, and one recorded session must come out the same
 * both ways. The remaining tests cover the settings themselves, read from command-line text or
 * from a JSON file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "platform/ads/AdConfig.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

// The service stepped by hand, 60 frames a second, without a world.
class Service : public ::testing::TestWithParam<WorkerMode> {
 protected:
  // Replaces the service and empties the log but leaves the clock where it was. A second start in
  // one test therefore begins at a later time, and its results must not depend on the absolute
  // time.
  void start(AdConfig c) {
    Log::clear();
    Log::setEchoToStderr(false);
    service = std::make_unique<LocalAdService>(c, GetParam());
    service->setClock([this] { return now; });
  }
  void seconds(double s) {
    // Adding 0.5 rounds to the nearest frame, so a product just below a whole number does not lose
    // one: 0.5 s is 30 updates and 0.1 s is 6.
    for (int i = 0; i < int(s * 60.0 + 0.5); ++i) {
      now += 1.0 / 60.0;
      service->update(now);
    }
  }
  // Short times keep the tests brief: a load answers after 0.2 s, so waiting 0.3 s is enough, and
  // an ad holds the screen for 1 s.
  AdConfig quick() {
    AdConfig c;
    c.loadLatency = 0.2f;
    c.interstitialSeconds = 1.0f;
    c.rewardedSeconds = 1.0f;
    return c;
  }
  // Declared before the service so that it is destroyed after it; the service's clock reads this
  // member.
  double now = 0.0;
  std::unique_ptr<LocalAdService> service;
};

TEST_P(Service, FillsAndFailsAtTheConfiguredRatesTheSameWayForTheSameSeed) {
  const auto outcomes = [this](uint64_t seed) {
    AdConfig c = quick();
    c.fillRate = 0.5f;
    c.failureRate = 0.2f;
    c.seed = seed;
    start(c);
    // The handles are kept until the pattern has been read, because an ad whose handle is dropped
    // disappears from the service's list.
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    for (int i = 0; i < 200; ++i) {
      ads.push_back(service->createInterstitial(service->adUnitId(AdFormat::Interstitial)));
      ads.back()->loadAd(AdRequest{});
    }
    seconds(0.5);
    std::string pattern;
    for (const auto& info : service->ads()) {
      // One letter per ad: L for loaded, N for error code 2, F for error code 3. A question mark
      // means no answer yet or some other error, and none may remain.
      pattern += info.state == AdState::Loaded ? 'L'
                 : info.lastError.code == 2    ? 'N'
                 : info.lastError.code == 3    ? 'F'
                                               : '?';
    }
    return pattern;
  };
  const std::string a = outcomes(7);
  EXPECT_EQ(a, outcomes(7));
  EXPECT_NE(a, outcomes(8));
  const auto count = [&](char k) { return std::count(a.begin(), a.end(), k); };
  EXPECT_EQ(count('?'), 0);
  // Failure is decided first, and the fill rate applies to what is left: 0.2 fail, and 0.8 * 0.5 =
  // 0.4 load. Of 200 ads the margins allow 24 to 56 failures and 60 to 100 loads.
  EXPECT_NEAR(double(count('N')) / 200.0, 0.2, 0.08);
  EXPECT_NEAR(double(count('L')) / 200.0, 0.8 * 0.5, 0.1);
}

TEST_P(Service, AnUnknownAdUnitFailsToLoad) {
  start(quick());
  auto ad = service->createRewardedAd("somebody-else/rewarded");
  AdError error;
  ad->OnAdFailedToLoad.add(&error, [&](const AdError& e) { error = e; });
  ad->loadAd(AdRequest{});
  // Half the configured load latency: the refusal of an unknown unit does not wait for a simulated
  // network answer.
  seconds(0.1);
  EXPECT_EQ(error.message, "Invalid ad unit");
}

TEST_P(Service, AnInterstitialClosesOnlyAfterItsTimeAndOneFullScreenAdShowsAtATime) {
  start(quick());
  auto first = service->createInterstitial(service->adUnitId(AdFormat::Interstitial));
  auto second = service->createInterstitial(service->adUnitId(AdFormat::Interstitial));
  int closed = 0;
  first->OnAdClosed.add(&closed, [&] { ++closed; });
  first->loadAd(AdRequest{});
  second->loadAd(AdRequest{});
  seconds(0.3);
  first->show();
  // Refused because the first ad holds the screen. The refusal must not use the ad up, which the
  // last line of the test checks.
  second->show();
  EXPECT_TRUE(Log::contains("interstitial not shown: another ad is on the screen"));
  seconds(0.5);
  EXPECT_FALSE(service->canClose());
  // About 0.5 s into a 1 s ad, so this request has to be ignored and not remembered: the ad is
  // still open once its time is over.
  service->closeFullScreen();
  seconds(0.1);
  EXPECT_EQ(closed, 0);
  // Brings the ad to about 1.1 s, past its 1 s. It may now be closed but stays open until asked.
  seconds(0.5);
  ASSERT_TRUE(service->canClose());
  EXPECT_EQ(closed, 0) << "a player closes it when no one closes it by itself";
  service->closeFullScreen();
  seconds(0.1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(first->isLoaded()) << "an ad shows once";
  EXPECT_TRUE(second->isLoaded());
}

TEST_P(Service, AHandleDroppedBeforeItsAnswerHearsNothing) {
  start(quick());
  int loaded = 0;
  {
    // The only handle dies with this block, before a single update has run, so the answer finds no
    // one to tell. The counter lives outside the block and outlasts the ad.
    auto ad = service->createInterstitial(service->adUnitId(AdFormat::Interstitial));
    ad->OnAdLoaded.add(&loaded, [&] { ++loaded; });
    ad->loadAd(AdRequest{});
  }
  seconds(0.5);
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(service->ads().empty());
}

TEST_P(Service, TheAdaptiveBannerIsASixthOfTheWidthWithinItsBounds) {
  start(quick());
  struct Case {
    int w, h;
    int widthDp;
    AdSize expected;
  };
  // The expected heights are 0.15 of the width: 360 gives 54 and 600 gives 90. A width of 100
  // would give 15 and is raised to 50. The 720 and 1080 pixel screens both count as 360 dp wide.
  for (const Case& c : {Case{720, 1280, AdSize::kFullWidth, {360, 54}}, Case{1080, 1920, AdSize::kFullWidth, {360, 54}},
                        Case{720, 1280, 600, {600, 90}}, Case{720, 1280, 100, {100, 50}}}) {
    service->setScreen(c.w, c.h);
    EXPECT_EQ(service->anchoredAdaptiveBannerSize(ScreenOrientation::Portrait, c.widthDp), c.expected)
        << c.w << "x" << c.h << " " << c.widthDp;
  }
}

// Every case on a worker thread and on the main thread (the browser build's way).
INSTANTIATE_TEST_SUITE_P(Workers, Service, ::testing::Values(WorkerMode::Thread, WorkerMode::Inline),
                         [](const auto& info) { return info.param == WorkerMode::Thread ? "Thread" : "Inline"; });

// One session, its log: the network on the main thread answers exactly as the one on its thread.
TEST(LocalAdServiceModes, TheMainThreadNetworkAnswersExactlyAsTheThreadOne) {
  const auto session = [](WorkerMode mode) {
    Log::clear();
    Log::setEchoToStderr(false);
    AdConfig c;
    c.loadLatency = 0.2f;
    c.interstitialSeconds = 0.5f;
    c.rewardedSeconds = 0.5f;
    c.fillRate = 0.6f;
    c.failureRate = 0.2f;
    c.seed = 11;
    double now = 0.0;
    LocalAdService service(c, mode);
    service.setClock([&] { return now; });
    service.initialize(nullptr);
    std::vector<std::shared_ptr<RewardedAd>> ads;
    for (int frame = 0; frame < 240; ++frame) {
      // Over 240 frames this requests 12 ads, one every third of a second, so loads, failures and
      // shows overlap in the log.
      if (frame % 20 == 0) {
        ads.push_back(service.createRewardedAd(service.adUnitId(AdFormat::Rewarded)));
        ads.back()->loadAd(AdRequest{});
      }
      for (auto& ad : ads) {
        if (ad->isLoaded() && !service.fullScreenAd()) ad->show();
      }
      now += 1.0 / 60.0;
      service.update(now);
    }
    std::string log;
    for (const auto& line : Log::drain()) log += line.text + "\n";
    return log;
  };
  const std::string threaded = session(WorkerMode::Thread);
  // Makes sure the session reached a fully watched ad; otherwise two logs with little in them
  // could agree and prove nothing.
  EXPECT_NE(threaded.find("watched to the end"), std::string::npos) << threaded;
  EXPECT_EQ(session(WorkerMode::Inline), threaded);
}

// The two numbers matter only for text that parses; rows that must fail leave them at 0. Printing
// the text makes a failing row recognisable in the test output.
struct OverrideCase {
  const char* text;
  bool ok;
  float fill;
  float latency;
  friend void PrintTo(const OverrideCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class Overrides : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(Overrides, ParseOrNameTheBadPair) {
  auto o = AdOverrides::parse(GetParam().text);
  ASSERT_EQ(o.ok(), GetParam().ok) << o.error();
  if (!o) {
    EXPECT_NE(o.error().find("--ads"), std::string::npos);
    return;
  }
  AdConfig c;
  // Applied to a default config, so a key the text does not give keeps its default: "off" changes
  // the fill to 0 and leaves the latency at 0.5.
  o->applyTo(c);
  EXPECT_FLOAT_EQ(c.fillRate, GetParam().fill);
  EXPECT_FLOAT_EQ(c.loadLatency, GetParam().latency);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Overrides,
    ::testing::Values(OverrideCase{"off", true, 0.0f, 0.5f}, OverrideCase{"fill=0.5,latency=1.5", true, 0.5f, 1.5f},
                      OverrideCase{"fill=1", true, 1.0f, 0.5f}, OverrideCase{"fill=2", false, 0, 0},
                      OverrideCase{"latency=-1", false, 0, 0}, OverrideCase{"fill", false, 0, 0},
                      OverrideCase{"colour=red", false, 0, 0}, OverrideCase{"", false, 0, 0},
                      OverrideCase{"fill=0.5,", false, 0, 0}, OverrideCase{"seed=x", false, 0, 0},
                      // An ad lasts 1 to 120 seconds: beyond, the game would sit behind it.
                      OverrideCase{"interstitial=1,rewarded=120", true, 1.0f, 0.5f},
                      OverrideCase{"interstitial=1e9", false, 0, 0}, OverrideCase{"rewarded=0.5", false, 0, 0},
                      OverrideCase{"interstitial=121", false, 0, 0}));

TEST(AdConfigFile, ABrokenFileIsOneErrorNamingItAndAMissingOneGivesTheDefaults) {
  // The process id keeps test programs running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("crowdrun-ads-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(loadAdConfig(dir / "absent.json"));
  // In order: a rate above 1, an unknown key, a number where text belongs, a list instead of an
  // object, cut-off JSON, and two display times outside their range.
  for (const char* text : {"{\"fillRate\": 3}", "{\"fill\": 1}", "{\"bannerUnitId\": 5}", "[1]", "{",
                           "{\"interstitialSeconds\": 1e9}", "{\"rewardedSeconds\": 0}"}) {
    std::ofstream(dir / "ads.json") << text;
    const auto loaded = loadAdConfig(dir / "ads.json");
    EXPECT_FALSE(loaded) << text;
    EXPECT_NE(loaded.error().find("ads.json"), std::string::npos) << loaded.error();
  }
  std::filesystem::remove_all(dir);
}

TEST(AdConfigFile, TheShippedConfigLoads) {
  auto c = loadAdConfig(std::filesystem::path(CROWDRUN_SOURCE_DIR) / "content" / "ads.json");
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->bannerUnitId.empty());
}

}  // namespace
}  // namespace platform
