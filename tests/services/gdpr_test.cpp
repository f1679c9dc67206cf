/*
 * Runs the consent panel of the MainMenu scene inside the scene harness inherited from AdsSession
 * and checks what the player sees and what the store keeps. A test loads the scene and then steps
 * a frame, because the panel shows or removes itself on that first frame, not during loading. The
 * stored integer GDPR ties the cases together: 1 means accepted, and accepting also makes the ad
 * requests that follow personalised.
 */
#include "services/GDPR.h"

#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "services/ads_session.h"

namespace game::testing {
namespace {

class Consent : public AdsSession {
 protected:
  GDPR* panel() { return h.component<GDPR>("GDPR"); }
  // False both when the object is gone and when its canvas is off; tests that must tell the two
  // apart also look the object up with find.
  bool panelShows() {
    auto* p = panel();
    return p && p->gameObject().getComponent<platform::Canvas>()->enabled();
  }
};

TEST_F(Consent, ShowsOnAFreshStoreWithTheTextsBuiltFromTheGameName) {
  h.load("MainMenu");
  EXPECT_FALSE(panelShows()) << "the canvas is off in the scene";
  h.step();
  ASSERT_TRUE(panelShows());
  EXPECT_EQ(panel()->titleText->text, "Corvane Dash GDPR");
  EXPECT_EQ(panel()->consentText->text,
            "I hereby consent to Corvane Dash's processing of my personal data to personalize and improve the game and "
            "serving targeted advertisements in the game through advertising networks and their partners based on my "
            "personal preferences.\n\n\nBy clicking the OK button, I confirm that I have read and agreed with Corvane "
            "Dash's Privacy Policy and I confirm that my age is greater than 13.");
}

TEST_F(Consent, OkStoresTheAcceptanceAndThePanelNeverShowsAgain) {
  h.load("MainMenu");
  h.step();
  panel()->ClosePanel();
  h.step();
  EXPECT_EQ(h.store.getInt("GDPR", 0), 1);
  EXPECT_EQ(h.find("GDPR"), nullptr);
  h.load("MainMenu");
  EXPECT_FALSE(panelShows());
  h.step();
  EXPECT_EQ(h.find("GDPR"), nullptr) << "removed on its first frame, never shown";
}

TEST_F(Consent, AnyStoredValueButOneCountsAsNotAccepted) {
  h.store.setInt("GDPR", 2);
  h.load("MainMenu");
  h.step();
  EXPECT_TRUE(panelShows());
}

TEST_F(Consent, AnEmptyGameNameLeavesTheBlanksAroundIt) {
  h.load("MainMenu");
  h.step();
  panel()->gameName = "";
  panel()->UpdateTexts();
  EXPECT_EQ(panel()->titleText->text, " GDPR");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(panel()->consentText->text.rfind("I hereby consent to 's processing", 0), 0u);
}

TEST_F(Consent, AdRequestsStayNonPersonalisedUntilThePlayerAccepts) {
  startAds();
  startInMenu();
  ASSERT_EQ(service->requests().size(), 3u);
  for (const auto& r : service->requests()) EXPECT_FALSE(r.personalized) << platform::adFormatName(r.format);
  EXPECT_EQ(loggedContaining(", non-personalised"), 3);
  panel()->ClosePanel();
  h.step();
  // The three earlier requests keep the flag they were built with. Showing the interstitial uses
  // one up, and its replacement is the first request made after consent.
  GoogleAdsController::statics(h.world).instance->ShowInterstitial();
  seconds(2.5f);  // shown, closed, the next one requested
  ASSERT_EQ(service->requests().size(), 4u);
  EXPECT_TRUE(service->requests().back().personalized);
  EXPECT_TRUE(GoogleAdsController::statics(h.world).instance->PersonalizedAds());
}

}  // namespace
}  // namespace game::testing
