/*
 * Switches the look and clickability of one shop cell. The setters skip an image that is not
 * assigned, so a cell with only some of its parts still works.
 */
#include "shop/ShopButton.h"

#include "platform/data/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Corvane {

namespace {
constexpr float kUnselectedAlpha = 0.15f;
}

void ShopButton::onCreated() { thisButton = gameObject().getComponent<platform::Button>(); }

// Repeats the lookup only if the button was not found at creation.
void ShopButton::onStart() {
  if (!thisButton) thisButton = gameObject().getComponent<platform::Button>();
}

// Deactivates the picture's whole object, not just its image, and stops the button from reacting.
// Unlock reverses both.
void ShopButton::Lock() {
  if (itemImage) itemImage->gameObject().setActive(false);
  if (thisButton) thisButton->interactable = false;
}

void ShopButton::Unlock() {
  if (itemImage) itemImage->gameObject().setActive(true);
  if (thisButton) thisButton->interactable = true;
}

void ShopButton::SetSelected(bool state) {
  // An unselected outline stays faintly visible instead of vanishing.
  if (contour) contour->color = {1.0f, 1.0f, 1.0f, state ? 1.0f : kUnselectedAlpha};
}

void ShopButton::Configure(std::string sprite) {
  if (itemImage) itemImage->sprite = std::move(sprite);
}

void ShopButton::SetContainerSprite(std::string containerSprite) {
  if (containerImage) containerImage->sprite = std::move(containerSprite);
}

// thisButton is left out because it is looked up at run time.
PLATFORM_REGISTER_COMPONENT(ShopButton) {
  t.field("containerImage", &ShopButton::containerImage);
  t.field("itemImage", &ShopButton::itemImage);
  t.field("contour", &ShopButton::contour);
  t.method("Lock", &ShopButton::Lock);
  t.method("Unlock", &ShopButton::Unlock);
  t.method("SetSelected", &ShopButton::SetSelected);
  t.method("Configure", &ShopButton::Configure);
  t.method("SetContainerSprite", &ShopButton::SetContainerSprite);
}

}  // namespace Corvane
