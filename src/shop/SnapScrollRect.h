#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/data/Values.h"

namespace platform {
class Button;
class ScrollView;
class Text;
}  // namespace platform

namespace game {

// Scale effect settings of one carousel.
struct ScaleItem {
  bool enabled = false;
  float scaleNormal = 1.0f;
  float scaleTo = 1.2f;
  float time = 0.3f;
};

// Turns the free scrolling of the ScrollView on the same object into paging: a slow drag snaps
// to the nearest page, a quick flick to the next page in its direction, judged a moment after
// release once the view has coasted on. Keeps indicators, title, buttons and the two shop panels
// in step with the current page.
class SnapScrollRect : public platform::Component {
 public:
  static constexpr float kFlickTime = 0.15f;  // a release this soon after the drag began
  static constexpr float kFlickJudgeDelay = 0.1f;
  static constexpr int kLastPageForNextButton = 2;

  int screens = 0;
  std::vector<float> points;
  int speed = 10;
  float stepSize = 0.0f;
  platform::ScrollView* scroll = nullptr;
  bool lerp = false;
  float target = 0.0f;
  int index = 0;
  platform::GameObject* indicatorRoot = nullptr;
  std::vector<platform::GameObject*> indicators;
  platform::Text* tabName = nullptr;
  std::vector<std::string> tabNamePrefix;
  ScaleItem scaleItem;
  platform::Delegate<int> onPageChanged;
  platform::Button* nextbutton = nullptr;
  platform::Button* preButton = nullptr;
  platform::GameObject* PetShop = nullptr;
  platform::GameObject* PlayerShop = nullptr;
  float beginDragTimer = 0.0f;
  int direction = 1;

  void NextPage();
  void PreviousPage();
  void MoveToPage(int pageIndex);
  void SetPage(int pageIndex);
  void InitPoints(int screens);
  void UpdateIndicator();

  void onCreated() override;
  void onUpdate() override;
  void onBeginDrag(const platform::PointerEvent& e) override;
  void onDrag(const platform::PointerEvent& e) override;
  void onEndDrag(const platform::PointerEvent& e) override;

 private:
  int FindNearest_SlowSwipe(float f, const std::vector<float>& array) const;
  int FindNearest_FastSwipe(float f, const std::vector<float>& array) const;
  void ScaleEffect(int index, bool immediate);
  // The view's normalized position on its paging axis; false when it scrolls on neither.
  bool axisPosition(float& out) const;
  int clampPage(int pageIndex) const;
  float now() const;
};

}  // namespace game

namespace platform {
// {"enabled": true, "scaleNormal": 1, "scaleTo": 1.2, "time": 0.3}; missing fields keep defaults.
template <>
struct FieldHook<game::ScaleItem> {
  static std::string load(game::ScaleItem& v, const Json& j, LoadContext* ctx);
  static void save(const game::ScaleItem& v, Json& out);
};
}  // namespace platform
