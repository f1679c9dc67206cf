/*
 * Shows a consent panel until the player accepts it, then remembers the acceptance in the store.
 * ClosePanel stores 1 and destroys the panel's object, and on later starts onStart finds that 1
 * and removes the object at once.
 */
#include "services/GDPR.h"

#include "platform/core/GameObject.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace game {

bool GDPR::Accepted(platform::World& world) {
  const platform::Services& services = platform::Services::of(world);
  // Only a stored 1 counts as consent; a missing key or a missing store reads as not accepted, so
  // the panel appears.
  return services.hasStore() && services.store().getInt(kKey, 0) == 1;
}

void GDPR::onStart() {
  if (Accepted(world())) {
    world().destroy(&gameObject());
  } else if (auto* canvas = gameObject().getComponent<platform::Canvas>()) {
    canvas->setEnabled(true);
  }
  UpdateTexts();
}

// Rebuilds both texts from gameName, so it has to be called again after the name changes. Labels
// that are not set are skipped.
void GDPR::UpdateTexts() {
  if (titleText) titleText->text = gameName + " GDPR";
  if (consentText) {
    consentText->text =
        "I hereby consent to " + gameName +
        "'s processing of my personal data to personalize and improve the game and serving targeted "
        "advertisements in the game through advertising networks and their partners based on my "
        "personal preferences.\n\n\nBy clicking the OK button, I confirm that I have read and agreed with " +
        gameName + "'s Privacy Policy and I confirm that my age is greater than 13.";
  }
}

void GDPR::ClosePanel() {
  platform::Services::of(world()).store().setInt(kKey, 1);
  world().destroy(&gameObject());
}

PLATFORM_REGISTER_COMPONENT(GDPR) {
  t.field("gameName", &GDPR::gameName);
  t.field("titleText", &GDPR::titleText);
  t.field("consentText", &GDPR::consentText);
  t.method("UpdateTexts", &GDPR::UpdateTexts);
  t.method("ClosePanel", &GDPR::ClosePanel);
}

}  // namespace game
