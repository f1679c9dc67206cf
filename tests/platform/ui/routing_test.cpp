/*
 * Checks which element a touch reaches and which pointer events its components then hear. A table
 * of small scenes taps the screen centre and compares click counts, and the tests after it follow
 * presses, releases and drags step by step. PointerProbe components record events by name, so the
 * order of events is checked as well as their presence. Input takes effect when the world is
 * stepped, which is why each direct touch call is followed by step().
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/ui_harness.h"

namespace platform::uitest {
namespace {

// Centre of the 720 by 1280 reference screen, where an element with position {0, 0} sits.
constexpr Vec2 kCentre{360.0f, 640.0f};

// The scenes hand the addresses of these counters to their buttons, so the object must outlive the
// taps.
struct Clicks {
  int a = 0;
  int b = 0;
};

struct RoutingCase {
  const char* name;
  std::function<void(UiWorld&, Clicks&)> build;
  int expectedA, expectedB;
  // Whether the centre hits any element at all. It is separate from the click counts because an
  // element can catch a touch and still click nothing.
  bool overUi;
};

// stretchToParent() makes the size given above irrelevant. The image makes the object catch
// touches unless its raycastTarget is cleared or a group lets them pass.
GameObject* fullScreenImage(UiWorld& ui, GameObject* parent) {
  RectTransform* r = ui.element("Overlay", parent, {0, 0}, {0, 0});
  r->stretchToParent();
  r->gameObject().addComponent<Image>();
  return &r->gameObject();
}

// Gets no Image of its own, so what these cases test is the effect of the group on the children
// put under it.
GameObject* groupObject(UiWorld& ui, bool interactable, bool blocks) {
  RectTransform* r = ui.element("Group", nullptr, {0, 0}, {0, 0});
  r->stretchToParent();
  auto* g = r->gameObject().addComponent<ScreenGroup>();
  g->interactable = interactable;
  g->blocksRaycasts = blocks;
  return &r->gameObject();
}

const RoutingCase kRoutingCases[] = {
    {"a later sibling is on top",
     [](UiWorld& ui, Clicks& c) {
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a);
       // A spans 260 to 460 and B 310 to 510, so both contain the centre at 360 and only their
       // order decides.
       ui.button("B", nullptr, {50, 0}, {200, 100}, &c.b);
     },
     0, 1, true},
    {"a button under a group that does not block gets the touch of the overlay above it",
     [](UiWorld& ui, Clicks& c) {
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a);
       fullScreenImage(ui, groupObject(ui, true, false));
     },
     1, 0, true},
    {"an overlay whose group blocks takes the touch",
     [](UiWorld& ui, Clicks& c) {
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a);
       fullScreenImage(ui, groupObject(ui, true, true));
     },
     0, 0, true},
    {"an overlay image that is no raycast target lets touches through",
     [](UiWorld& ui, Clicks& c) {
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a);
       fullScreenImage(ui, nullptr)->getComponent<Image>()->raycastTarget = false;
     },
     1, 0, true},
    {"a button under a non-interactable group is not clicked and shields the one below",
     [](UiWorld& ui, Clicks& c) {
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a);
       // B lies exactly over A. It gets no click, yet A must not get one either, because B still
       // catches the touch.
       ui.button("B", groupObject(ui, false, true), {0, 0}, {200, 100}, &c.b);
     },
     0, 0, true},
    {"a switched-off button is not clicked",
     [](UiWorld& ui, Clicks& c) {
       // The button is still hit, so overUi is true although nothing is clicked.
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a)->interactable = false;
     },
     0, 0, true},
    {"a canvas with a higher sorting order is on top of a later one",
     [](UiWorld& ui, Clicks& c) {
       GameObject* overlay = ui.makeCanvas("Overlay", 1);
       GameObject* below = ui.makeCanvas("Below", -1);
       ui.button("A", overlay, {0, 0}, {200, 100}, &c.a);
       // B is made last, so hierarchy order alone would favour it; the sorting orders 1 and -1
       // must win.
       ui.button("B", below, {0, 0}, {200, 100}, &c.b);
     },
     1, 0, true},
    {"a disabled canvas takes no touches",
     [](UiWorld& ui, Clicks& c) {
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a);
       // The higher order would put this canvas on top if it were enabled, so a click on A shows
       // that the switch counts.
       GameObject* off = ui.makeCanvas("Off", 1);
       ui.button("B", off, {0, 0}, {200, 100}, &c.b);
       off->getComponent<Canvas>()->setEnabled(false);
     },
     1, 0, true},
    {"an inactive button takes no touches",
     [](UiWorld& ui, Clicks& c) {
       ui.button("A", nullptr, {0, 0}, {200, 100}, &c.a);
       ui.button("B", nullptr, {0, 0}, {200, 100}, &c.b)->gameObject().setActive(false);
     },
     1, 0, true},
    {"a touch beside every button is not over the UI",
     [](UiWorld& ui, Clicks& c) {
       // Spans 635 to 685 across, well clear of the centre. The canvas itself must not count as a
       // hit.
       ui.button("A", nullptr, {300, 0}, {50, 50}, &c.a);
     },
     0, 0, false},
};

TEST(UiRouting, TheTopMostElementThatTakesTouchesGetsTheClick) {
  for (const auto& testCase : kRoutingCases) {
    UiWorld ui;
    Clicks clicks;
    testCase.build(ui, clicks);
    // Asked before the tap, so the answer comes from the scene as built and not from anything the
    // touch changes.
    EXPECT_EQ(ui.ui->hit(kCentre) != nullptr, testCase.overUi) << testCase.name;
    ui.tap(kCentre);
    EXPECT_EQ(clicks.a, testCase.expectedA) << testCase.name;
    EXPECT_EQ(clicks.b, testCase.expectedB) << testCase.name;
  }
}

TEST(UiRouting, EventsBubbleFromAnIconToTheButtonAndReachItsGameComponents) {
  UiWorld ui;
  int clicks = 0;
  Button* button = ui.button("Play", nullptr, {0, 0}, {200, 100}, &clicks);
  auto* probe = button->gameObject().addComponent<PointerProbe>();
  RectTransform* icon = ui.element("Icon", &button->gameObject(), {0, 0}, {40, 40});
  icon->gameObject().addComponent<Image>()->sprite = "star";

  // The icon is the object hit, but it handles no press itself; what follows has to come from
  // passing the events up to its parent.
  EXPECT_EQ(ui.ui->hit(kCentre), &icon->gameObject());
  ui.input().touchDown(kCentre);
  ui.step();
  EXPECT_TRUE(ui.ui->pointerOverUi());
  EXPECT_TRUE(ui.ui->pressStartedOverUi());
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(button->tint(), button->pressedColor);
  ui.input().touchUp(kCentre);
  ui.step();
  EXPECT_FALSE(button->pressed());
  // The release is reported before the click, and both arrive within the single step after
  // touchUp().
  EXPECT_EQ(probe->heard, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(clicks, 1);
}

TEST(UiRouting, ComponentsOfATargetThatIsNotInteractableHearNothing) {
  UiWorld ui;
  GameObject* group = groupObject(ui, false, true);
  Button* button = ui.button("Play", group, {0, 0}, {200, 100}, nullptr);
  auto* probe = button->gameObject().addComponent<PointerProbe>();
  ui.tap(kCentre);
  EXPECT_TRUE(probe->heard.empty());

  // Swaps which switch is off: the group now allows input and the button itself refuses it, with
  // the same silence expected.
  group->getComponent<ScreenGroup>()->interactable = true;
  button->interactable = false;
  ui.tap(kCentre);
  EXPECT_TRUE(probe->heard.empty()) << "a switched-off button mutes its object too";

  button->interactable = true;
  ui.tap(kCentre);
  // Exactly one tap's events: nothing from the two muted taps was kept and delivered late.
  EXPECT_EQ(probe->heard, (std::vector<std::string>{"down", "up", "click"}));
}

TEST(UiRouting, ReleasingAwayFromThePressedButtonIsNoClick) {
  UiWorld ui;
  int clicks = 0;
  Button* button = ui.button("Play", nullptr, {0, 0}, {200, 100}, &clicks);
  auto* probe = button->gameObject().addComponent<PointerProbe>();
  // The button reaches up to y = 690, so even the first move leaves it, and the release at 900 is
  // far outside.
  ui.drag(kCentre, {{360, 700}, {360, 900}});
  EXPECT_EQ(clicks, 0);
  // With no scroll view to take it, the drag goes to the pressed object itself.
  EXPECT_EQ(probe->heard, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
  EXPECT_TRUE(ui.ui->pressStartedOverUi()) << "still known on the frame the press ends";
  ui.step();
  // The answer lasts through the step that handles the release and is cleared by the next one.
  EXPECT_FALSE(ui.ui->pressStartedOverUi());
}

TEST(UiRouting, ADragThatAScrollViewTakesCancelsThePressOnAButtonInside) {
  UiWorld ui;
  RectTransform* view = ui.element("Scroll", nullptr, {0, 0}, {400, 400});
  auto* scroll = view->gameObject().addComponent<ScrollView>();
  auto* scrollProbe = view->gameObject().addComponent<PointerProbe>();
  RectTransform* content = ui.element("Content", &view->gameObject(), {0, 0}, {400, 1200});
  scroll->content = content;
  // Leaves only vertical scrolling, for which the 1200 unit content in a 400 unit view has room.
  scroll->horizontal = false;
  int clicks = 0;
  Button* card = ui.button("Card", &content->gameObject(), {0, 0}, {200, 100}, &clicks);
  auto* cardProbe = card->gameObject().addComponent<PointerProbe>();

  // Three moves give only two drag events: the first, 5 pixels long, is too short to begin a drag.
  // The move to 670 brings both the begin and the first drag.
  ui.drag(kCentre, {{360, 645}, {360, 670}, {360, 700}});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(card->pressed());
  // The card gets an up to end its press, but no click and no drag events; those go to the scroll
  // view.
  EXPECT_EQ(cardProbe->heard, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(scrollProbe->heard, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
}

TEST(UiRouting, SlidesThatStartOffTheUiAreLeftToTheGame) {
  UiWorld ui;
  ui.button("Corner", nullptr, {300, 600}, {100, 60}, nullptr);
  ui.input().touchDown({100, 100});
  ui.step();
  EXPECT_FALSE(ui.ui->pointerOverUi());
  EXPECT_FALSE(ui.ui->pressStartedOverUi());
  // The button spans 610 to 710 by 1210 to 1270, so this is its middle. The touch stays down
  // throughout, so it is still the same press.
  ui.input().touchMove({660, 1240});
  ui.step();
  // The pointer now rests on the button, but the slide began on the game.
  EXPECT_TRUE(ui.ui->pointerOverUi());
  EXPECT_FALSE(ui.ui->pressStartedOverUi());
}

}  // namespace
}  // namespace platform::uitest
