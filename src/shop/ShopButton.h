#pragma once
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Button;
class Image;
}  // namespace platform

namespace Corvane {

// One cell of the item shop's grid: its frame, its picture (hidden while locked) and its
// selection outline.
class ShopButton : public platform::Component {
 public:
  platform::Image* containerImage = nullptr;
  platform::Image* itemImage = nullptr;
  platform::Image* contour = nullptr;

  void Lock();
  void Unlock();
  void SetSelected(bool state);
  void Configure(std::string sprite);
  void SetContainerSprite(std::string containerSprite);

  platform::Button* button() const { return thisButton; }

  void onCreated() override;
  void onStart() override;

 private:
  platform::Button* thisButton = nullptr;
};

}  // namespace Corvane
