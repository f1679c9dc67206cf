/*
 * Times a UI frame under a moving touch and, separately, the drawList call alone, on a synthetic
 * canvas. Each benchmark builds its own GameUi, whose constructor fills the world it owns, and
 * steps that world once before timing starts. The benchmark argument is the number of cards, so 20
 * against 200 shows how the cost grows with the list.
 */
#include "platform/ui/Ui.h"

#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/World.h"

namespace {

using namespace platform;

// A game-sized UI: five full-screen screens of 20 buttons with labels and a shop list of
// `cards` cards in a scroll view.
struct GameUi {
  World world;
  // Initialized from world, so it must stay declared after it.
  UiSystem* ui = world.addSystem<UiSystem>(world);
  ScrollView* scroll = nullptr;

  explicit GameUi(int cards) {
    GameObject* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
    for (int s = 0; s < 5; ++s) {
      GameObject* screen = element("Screen" + std::to_string(s), canvas, {0, 0}, {0, 0});
      screen->getComponent<RectTransform>()->stretchToParent();
      screen->addComponent<ScreenGroup>()->blocksRaycasts = s == 0;
      // Four columns 150 apart, x from -225 to 225, and five rows 120 apart, y from -240 to 240.
      for (int b = 0; b < 20; ++b)
        button("Button" + std::to_string(b), screen, {float(b % 4) * 150 - 225, float(b / 4) * 120 - 240});
    }
    GameObject* view = element("Shop", canvas, {0, 0}, {600, 900});
    view->addComponent<Image>();
    scroll = view->addComponent<ScrollView>();
    // At 110 a card, 20 cards make 2200 against the view's 900, so there is content to scroll.
    GameObject* content = element("Content", view, {0, 0}, {600, float(cards) * 110});
    scroll->content = content->getComponent<RectTransform>();
    scroll->horizontal = false;
    for (int c = 0; c < cards; ++c)
      button("Card" + std::to_string(c), content, {0, float(c) * 110 - float(cards) * 55});
  }

  GameObject* element(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = world.createObject(name, parent);
    auto* r = o->addComponent<RectTransform>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return o;
  }
  void button(const std::string& name, GameObject* parent, Vec2 pos) {
    GameObject* o = element(name, parent, pos, {120, 90});
    o->addComponent<Image>();
    o->addComponent<Button>();
    element("Label", o, {0, 0}, {120, 90})->addComponent<Text>()->text = name;
  }
};

// One frame of a finger dragging the shop list: routing, scroll motion and one hit query.
void BM_UiFrameWhileDragging(benchmark::State& state) {
  GameUi ui(int(state.range(0)));
  InjectedInput& input = ui.world.input().injected();
  input.touchDown({360, 640});
  ui.world.step(1.0f / 60);
  float y = 640;
  for (auto _ : state) {
    // The finger never lifts: y climbs by 3 to 1003, then jumps back to 640, so the drag lasts
    // however many iterations run.
    y = y > 1000 ? 640 : y + 3;
    input.touchMove({360, y});
    ui.world.step(1.0f / 60);
    benchmark::DoNotOptimize(ui.ui->pointerOverUi());
  }
  state.SetLabel(std::to_string(ui.ui->drawList().size()) + " elements");
}
BENCHMARK(BM_UiFrameWhileDragging)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_UiDrawList(benchmark::State& state) {
  GameUi ui(int(state.range(0)));
  ui.world.step(1.0f / 60);
  // No step runs in the loop, so the calls measure an unchanging UI.
  for (auto _ : state) benchmark::DoNotOptimize(ui.ui->drawList());
}
BENCHMARK(BM_UiDrawList)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
