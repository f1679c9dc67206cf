#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "platform/math/Math.h"

namespace platform {
class Image;
class ParticleEffect;
class SkinnedMeshRenderer;
class Text;
}  // namespace platform

namespace game {

// The skin and pet catalogue of the shop scene: card states, purchases and the stored
// choices. Everything it shows is re-read from the store before each redraw.
class ShopController : public platform::Component {
 public:
  static constexpr int kSkins = 5;
  static constexpr int kPets = 5;

  std::vector<platform::GameObject*> listPets;
  platform::Vec4 colorSelected{1.0f};
  platform::Vec4 colorSelect{1.0f};
  platform::Vec4 colorNormal{1.0f};
  std::vector<platform::GameObject*> listTextSelectedPets;
  std::vector<platform::Image*> listImageFramePets;
  std::vector<int> listUnlockPets = std::vector<int>(kPets, 0);
  std::vector<int> listLevelUnlockPet{0, 3, 5, 7, 11};
  std::vector<platform::GameObject*> listTextSelectedPlayers;
  std::vector<platform::Image*> listImageFramePlayers;
  std::vector<platform::GameObject*> listButtonBuyPlayers;
  std::vector<platform::Text*> listTxtPricePlayers;
  std::vector<int> listUnlockPlayers = std::vector<int>(kSkins, 0);
  std::vector<int> priceUnlockPlayer{0, 1500, 3000, 4500, 6000};
  platform::SkinnedMeshRenderer* skinnedPlayer = nullptr;
  std::vector<std::string> listMaterialPlayers;
  platform::Text* Coin_Txt = nullptr;
  // Beside the design's fields: a locked skin's price and buy button read at a glance whether
  // the balance covers it; a purchase, and a pet the level has just opened, are celebrated
  // with `celebration` and the shop's sound `celebrationSound`.
  platform::Vec4 colorPriceAffordable{1.0f};
  platform::Vec4 colorPriceShort{1.0f, 0.36f, 0.36f, 1.0f};
  platform::Vec4 colorBuyAffordable{0.25f, 0.8f, 0.3f, 1.0f};
  platform::Vec4 colorBuyShort{0.55f, 0.57f, 0.62f, 1.0f};
  platform::ParticleEffect* celebration = nullptr;
  std::string celebrationSound = "unlock";

  void PressChoosePlayerByIndex(int index);
  void PressChoosePetByIndex(int index);
  void PressBuyPlayerByIndex(int index);
  void PressBuyPetByIndex(int index);
  void PressBack();

  void onStart() override;
  void onUpdate() override;

 private:
  void ShowPlayerByIndex(int index);
  void ShowPetByIndex(int index);
  void UnlockPetsByLevel(int shownLevel);
  void ShowCoins();
  void Celebrate();

  bool petOpened_ = false;  // celebrated on the first frame, once the shop's sounds exist
};

}  // namespace game
