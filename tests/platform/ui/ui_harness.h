#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/ui/Ui.h"

namespace platform::uitest {

constexpr float kFrame = 1.0f / 60.0f;

// Records the pointer hooks it hears, in order.
class PointerProbe : public Component {
 public:
  std::vector<std::string> heard;
  void onPointerDown(const PointerEvent&) override { heard.push_back("down"); }
  void onPointerUp(const PointerEvent&) override { heard.push_back("up"); }
  void onPointerClick(const PointerEvent&) override { heard.push_back("click"); }
  void onBeginDrag(const PointerEvent&) override { heard.push_back("begin"); }
  void onDrag(const PointerEvent&) override { heard.push_back("drag"); }
  void onEndDrag(const PointerEvent&) override { heard.push_back("end"); }
};

// A world with a UI system and a full-screen root canvas, driven through injected input.
class UiWorld {
 public:
  World world;
  UiSystem* ui = world.addSystem<UiSystem>(world);
  GameObject* canvas = nullptr;

  explicit UiWorld(Vec2 screen = {720.0f, 1280.0f}) {
    world.input().injected().setScreenSize(screen);
    canvas = makeCanvas("UiRoot");
    step();
  }

  GameObject* makeCanvas(const std::string& name, int sortingOrder = 0) {
    GameObject* o = world.createObject(name);
    o->addComponent<Canvas>()->sortingOrder = sortingOrder;
    o->addComponent<RectTransform>();
    return o;
  }

  // An element of the given size (canvas units) centred at pos from the parent's centre.
  RectTransform* element(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = world.createObject(name, parent ? parent : canvas);
    auto* r = o->addComponent<RectTransform>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
  }

  Button* button(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, int* clicks) {
    RectTransform* r = element(name, parent, pos, size);
    r->gameObject().addComponent<Image>();
    auto* b = r->gameObject().addComponent<Button>();
    if (clicks) b->clicked.add(clicks, [clicks] { ++*clicks; });
    return b;
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.step(kFrame);
  }
  InjectedInput& input() { return world.input().injected(); }
  void tap(Vec2 p) {
    input().touchDown(p);
    step();
    input().touchUp(p);
    step();
  }
  // Press at `from`, move through `path` one frame per point, release at the last point.
  void drag(Vec2 from, const std::vector<Vec2>& path) {
    input().touchDown(from);
    step();
    for (Vec2 p : path) {
      input().touchMove(p);
      step();
    }
    input().touchUp(path.empty() ? from : path.back());
    step();
  }
};

inline void expectRectNear(const Rect& actual, Vec2 min, Vec2 max, const std::string& what) {
  constexpr float kTolerance = 1e-3f;
  EXPECT_NEAR(actual.min.x, min.x, kTolerance) << what;
  EXPECT_NEAR(actual.min.y, min.y, kTolerance) << what;
  EXPECT_NEAR(actual.max.x, max.x, kTolerance) << what;
  EXPECT_NEAR(actual.max.y, max.y, kTolerance) << what;
}

}  // namespace platform::uitest
