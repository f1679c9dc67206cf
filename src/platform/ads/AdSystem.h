#pragma once
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace platform {

class Image;
class LocalAdService;
class Text;

// Joins the local ad service to the frame: each frame it runs the network's reports on the
// main thread, steps the network to the frame's game time and draws what is on screen with
// the engine's UI, on an overlay canvas above every other that survives scene loads:
//   "AdBanner"      the banner strip at the bottom, full width, the adaptive height
//   "AdFullScreen"  an interstitial or rewarded video with its countdown; "AdClose" once it
//                   has run its length, "AdSkip" on a video before that (closes it unpaid)
// A full-screen ad takes every touch, as on a phone. Headless the same objects exist (the
// close can be pressed through injected touches); nothing is drawn.
class AdSystem final : public WorldSystem {
 public:
  static constexpr int kOverlaySortingOrder = 30000;

  AdSystem(World& world, LocalAdService& service);

  void update(World& world, float dt) override;
  LocalAdService& service() { return service_; }

 private:
  void build();
  void sync();
  GameObject* element(const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size);
  Image* image(GameObject* object, const char* sprite, Vec4 color, bool raycast = false);
  Text* text(GameObject* object, float fontSize, Vec4 color, bool bold = false);
  GameObject* closeButton(const char* name, const char* label, Vec2 size);

  World& world_;
  LocalAdService& service_;
  Ref<GameObject> root_;
  GameObject* banner_ = nullptr;
  GameObject* fullScreen_ = nullptr;
  GameObject* close_ = nullptr;
  GameObject* skip_ = nullptr;
  GameObject* picture_ = nullptr;
  Text* bannerText_ = nullptr;
  Image* card_ = nullptr;
  Text* title_ = nullptr;
  Text* body_ = nullptr;
  Text* countdown_ = nullptr;
  Image* progress_ = nullptr;
  uint64_t shownId_ = 0;
  int shownSeconds_ = -1;
  bool shownEarned_ = false;
};

}  // namespace platform
