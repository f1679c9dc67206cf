#pragma once
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Text;
class World;
}  // namespace platform

namespace game {

// The consent panel of the main menu: shown (its canvas enabled) on every start until the
// player presses OK, which is remembered under "GDPR" = 1; then it never shows again.
class GDPR : public platform::Component {
 public:
  static constexpr const char* kKey = "GDPR";

  std::string gameName;
  platform::Text* titleText = nullptr;
  platform::Text* consentText = nullptr;

  void UpdateTexts();
  void ClosePanel();
  void onStart() override;

  // The player has accepted: ads may be personalised.
  static bool Accepted(platform::World& world);
};

}  // namespace game
