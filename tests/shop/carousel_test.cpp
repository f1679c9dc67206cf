/*
 * Tests the paged shop carousel, the delayed-task timer that runs on one of its components, and
 * the swipe handling that decides whether the lists or the carousel take drags. The carousel cases
 * use a small three-page fixture and either send real touches or call the drag handlers with a
 * prepared position, hold time and velocity. The list cases load the real Shop scene at two screen
 * sizes. Frames stand for 1/60 s, so step counts are chosen to fall just before or just after a
 * time limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "shop/SnapScrollRect.h"
#include "shop/Timer.h"
#include "shop/TouchController.h"
#include "support/Harness.h"

namespace game {
namespace {

using platform::testing::Harness;

// The three-page carousel of tests/fixtures/shop: 720 x 600 units in the middle of a 720 x 1280
// screen, pages 720 wide.
struct Carousel {
  Harness h;
  SnapScrollRect* snap = nullptr;
  platform::ScrollView* scroll = nullptr;
  // Pages reported by onPageChanged in order, repeats included.
  std::vector<int> changes;

  // The listener captures this, so a Carousel must stay where it was built; a copy would still
  // report into the original's list. It is attached before the first frame, and that frame reports
  // no page.
  Carousel() {
    h.loadFile(Harness::fixture("shop/carousel.json"));
    snap = h.component<SnapScrollRect>("Canvas/Carousel");
    scroll = h.component<platform::ScrollView>("Canvas/Carousel");
    snap->onPageChanged.add(this, [this](int page) { changes.push_back(page); });
    h.step();
  }
  float position() const { return scroll->horizontalNormalizedPosition(); }
  bool indicatorShown(int i) const { return snap->indicators.at(size_t(i))->activeSelf(); }
  // A release seen by the carousel with the view resting at `position`, `held` seconds after the
  // drag began, coasting with `velocityX` (the view keeps still, inertia off).
  void release(float position, float held, float velocityX) {
    // With inertia on, the coasting velocity would move the view before a flick is judged, and the
    // test could not fix where it rests.
    scroll->inertia = false;
    scroll->setHorizontalNormalizedPosition(position);
    // Back-dates the start of the drag instead of stepping frames: held = 0.05 makes the release
    // look like it ended a drag begun 0.05 s ago.
    snap->beginDragTimer = float(h.world.time().time) - held;
    scroll->velocity = {velocityX, 0.0f};
    snap->onEndDrag({});
  }
  void settle() {
    // A glide has ended once lerp is false; the frame cap keeps a glide that never ends from
    // hanging the test.
    h.stepUntil([&] { return !snap->lerp; }, 2000);
  }
};

TEST(SnapScrollRect, PagePositionsSpreadEvenlyFromZeroToOne) {
  Carousel c;
  // Neighbouring pages lie 1 / (pages - 1) apart, so three pages give steps of 0.5. One page has
  // no such step and sits at 0, and zero pages give an empty list.
  const std::vector<std::pair<int, std::vector<float>>> cases = {
      {3, {0.0f, 0.5f, 1.0f}}, {2, {0.0f, 1.0f}}, {1, {0.0f}}, {0, {}}};
  for (const auto& [screens, points] : cases) {
    c.snap->InitPoints(screens);
    EXPECT_EQ(c.snap->points, points) << screens << " pages";
    EXPECT_EQ(c.snap->screens, screens);
  }
}

TEST(SnapScrollRect, CreationCountsPagesAndShowsTheFirstPage) {
  Carousel c;
  EXPECT_EQ(c.snap->screens, 3);
  EXPECT_FLOAT_EQ(c.snap->stepSize, 0.5f);
  EXPECT_TRUE(c.indicatorShown(0));
  EXPECT_FALSE(c.indicatorShown(1));
  EXPECT_EQ(c.h.component<platform::Text>("Canvas/Title")->text, "ONE");
  EXPECT_FALSE(c.h.component<platform::Button>("Canvas/Prev")->interactable);
  EXPECT_TRUE(c.h.component<platform::Button>("Canvas/Next")->interactable);
}

TEST(SnapScrollRect, ASlowDragByTouchSnapsToTheNearestPageAndGlidesThere) {
  Carousel c;
  c.h.touchDown(600, 640);
  c.h.step();
  // The three pages leave 1440 units to scroll, so 480 pixels rest the view near 0.33. That is
  // closer to page 1 at 0.5 than to page 0, and a slow release is decided within the next frame.
  for (int i = 1; i <= 30; ++i) {  // half a second, 480 pixels to the left
    c.h.touchMove(600 - 16.0f * float(i), 640);
    c.h.step();
  }
  c.h.touchUp(120, 640);
  c.h.step();
  EXPECT_EQ(c.snap->index, 1);
  EXPECT_TRUE(c.snap->lerp);
  EXPECT_EQ(c.changes, std::vector<int>{1});
  c.settle();
  EXPECT_NEAR(c.position(), 0.5f, 1e-4f);
  EXPECT_TRUE(c.indicatorShown(1));
  EXPECT_FALSE(c.indicatorShown(0));
  EXPECT_EQ(c.h.component<platform::Text>("Canvas/Title")->text, "TWO");
  EXPECT_TRUE(c.snap->PetShop->activeSelf());
  EXPECT_FALSE(c.snap->PlayerShop->activeSelf());
}

TEST(SnapScrollRect, AQuickFlickByTouchTurnsOnePageInItsDirection) {
  Carousel c;
  // The finger covers 120 of 1440 pixels in a few frames, which is only about 0.08. Judged as a
  // slow drag this would fall back to page 0; as a flick, the view coasts on and turns the page.
  c.h.touchDown(500, 640);
  c.h.step();
  c.h.touchMove(440, 640);
  c.h.step();
  c.h.touchMove(380, 640);
  c.h.step();
  c.h.touchUp(380, 640);
  c.h.step();
  EXPECT_EQ(c.snap->index, 0) << "a flick is judged a moment after release";
  // Seven frames are about 0.117 s, just past the tenth of a second after which a flick is judged.
  c.h.step(7);
  EXPECT_EQ(c.snap->index, 1);
  c.settle();
  EXPECT_NEAR(c.position(), 0.5f, 1e-4f);
}

TEST(SnapScrollRect, ASlowReleaseRestingHalfwayPicksTheLowerPage) {
  Carousel c;
  // 0.25 is equally far from page 0 and from page 1 at 0.5, and the tie goes to the lower page.
  // The same holds for 0.75, while 0.8 is nearer to 1.0 and picks page 2.
  c.release(0.25f, 0.5f, 0.0f);
  EXPECT_EQ(c.snap->index, 0);
  c.release(0.75f, 0.5f, 0.0f);
  EXPECT_EQ(c.snap->index, 1);
  c.release(0.8f, 0.5f, 0.0f);
  EXPECT_EQ(c.snap->index, 2);
}

struct FlickCase {
  // The page that is current when the drag ends.
  int from;
  // Normalised scroll position; values below 0 or above 1 stand for a view pulled past its ends.
  float restsAt;
  float velocityX;  // > 0: content moving right, towards lower pages
  int expected;
};

class Flick : public ::testing::TestWithParam<FlickCase> {};

TEST_P(Flick, IsJudgedWhereTheViewRestsATenthOfASecondLater) {
  const FlickCase& f = GetParam();
  Carousel c;
  // SetPage also moves the view, so it has to come before release, which puts the view at its
  // resting place.
  c.snap->SetPage(f.from);
  c.release(f.restsAt, 0.05f, f.velocityX);
  // Three frames are 0.05 s and seven are about 0.117 s, so the two checks lie on either side of
  // the 0.1 s wait.
  c.h.step(3);
  EXPECT_EQ(c.snap->index, f.from) << "not yet judged";
  c.h.step(4);
  EXPECT_EQ(c.snap->index, f.expected);
  // The sign is reversed: content moving right (positive velocity) leads to lower pages and gives
  // -1. Zero velocity gives 1.
  EXPECT_EQ(c.snap->direction, f.velocityX > 0.0f ? -1 : 1);
}

// A view still near its own page stays there. Otherwise the first page in the flick's direction
// wins: from page 2 resting at 0.7 and going back, the next point below is 0.5, so page 1. With
// nothing beyond, as at 1.2, the end page is taken.
INSTANTIATE_TEST_SUITE_P(Cases, Flick,
                         ::testing::Values(FlickCase{0, 0.05f, -300.0f, 0},   // within a fifth of page 0
                                           FlickCase{0, 0.2f, -300.0f, 1},    // first page beyond
                                           FlickCase{0, 0.2f, 0.0f, 1},       // no velocity counts as forward
                                           FlickCase{1, 0.45f, 300.0f, 1},    // back, still near page 1
                                           FlickCase{2, 0.7f, 300.0f, 1},     // back past page 2
                                           FlickCase{1, 1.2f, -300.0f, 2},    // forward, nothing beyond
                                           FlickCase{1, -0.2f, 300.0f, 0}));  // backward, nothing beyond

TEST(SnapScrollRect, ReleasesUpToAFlickTimeAreFlicksLongerOnesSlowDrags) {
  Carousel c;
  // 0.14 s and 0.16 s lie on either side of the flick limit. The flick leaves the index at 0 until
  // it is judged; the slow release has its answer right away, since 0.3 is 0.2 from page 1 and 0.3
  // from page 0.
  c.release(0.3f, 0.14f, -300.0f);
  EXPECT_EQ(c.snap->index, 0);
  c.h.step(7);
  EXPECT_EQ(c.snap->index, 1) << "flick: the first page beyond 0.3 going forward";
  c.release(0.3f, 0.16f, -300.0f);
  EXPECT_EQ(c.snap->index, 1) << "slow: the nearest page at once";
}

TEST(SnapScrollRect, ButtonsClampAtTheEndsAndStillReportThePage) {
  Carousel c;
  c.snap->PreviousPage();
  EXPECT_EQ(c.snap->index, 0);
  c.snap->MoveToPage(7);
  EXPECT_EQ(c.snap->index, 2);
  EXPECT_FALSE(c.h.component<platform::Button>("Canvas/Next")->interactable);
  EXPECT_TRUE(c.h.component<platform::Button>("Canvas/Prev")->interactable);
  c.snap->NextPage();
  EXPECT_EQ(c.snap->index, 2);
  // One entry for each call so far: listeners hear of a press even when clamping leaves the page
  // unchanged.
  EXPECT_EQ(c.changes, (std::vector<int>{0, 2, 2}));
  c.snap->MoveToPage(0);
  EXPECT_FALSE(c.snap->PetShop->activeSelf());
  EXPECT_TRUE(c.snap->PlayerShop->activeSelf());
}

TEST(SnapScrollRect, TheNextButtonIsDisabledOnPageTwoWhateverThePageCount) {
  Harness h;
  h.load("Shop");
  h.step();
  auto* snap = h.component<SnapScrollRect>("Canvas/Carousel");
  ASSERT_EQ(snap->screens, 2);
  snap->NextPage();
  EXPECT_EQ(snap->index, 1);
  EXPECT_TRUE(h.component<platform::Button>("Canvas/NextButton")->interactable);
  snap->NextPage();
  EXPECT_EQ(snap->index, 1);
}

TEST(SnapScrollRect, SetPageJumpsAtOnceAndLeavesThePanelsAlone) {
  Carousel c;
  c.snap->SetPage(2);
  EXPECT_FLOAT_EQ(c.position(), 1.0f);
  EXPECT_FALSE(c.snap->lerp);
  // A drag or a glide to a later page switches PetShop on; SetPage moves the view, index and
  // indicators but leaves both panels as they were.
  EXPECT_FALSE(c.snap->PetShop->activeSelf());
  EXPECT_EQ(c.changes, std::vector<int>{2});
  EXPECT_TRUE(c.indicatorShown(2));
}

TEST(SnapScrollRect, TheScaleEffectGrowsTheCurrentPage) {
  Carousel c;
  c.snap->scaleItem.enabled = true;
  c.snap->MoveToPage(1);
  // Two frames are enough to start the growth but not to finish it, which shows that the scale
  // eases towards 1.2 during a glide.
  c.h.step(2);
  const float midway = c.h.find("Canvas/Carousel/Content/Page1")->localScale().x;
  EXPECT_GT(midway, 1.0f);
  EXPECT_LT(midway, 1.2f);
  c.h.step(20);
  EXPECT_NEAR(c.h.find("Canvas/Carousel/Content/Page1")->localScale().x, 1.2f, 1e-4f);
  EXPECT_NEAR(c.h.find("Canvas/Carousel/Content/Page0")->localScale().x, 1.0f, 1e-4f);
  // There is no step after this call because SetPage must apply the full scales at once, to the
  // new page and to the one it leaves.
  c.snap->SetPage(2);
  EXPECT_FLOAT_EQ(c.h.find("Canvas/Carousel/Content/Page2")->localScale().x, 1.2f);
  EXPECT_FLOAT_EQ(c.h.find("Canvas/Carousel/Content/Page1")->localScale().x, 1.0f);
}

TEST(SnapScrollRect, ADragStopsAGlide) {
  Carousel c;
  c.snap->MoveToPage(2);
  c.h.step(5);
  // Makes sure the glide is still running, otherwise the check below would pass without the drag
  // having stopped anything.
  ASSERT_TRUE(c.snap->lerp);
  c.snap->onDrag({});
  EXPECT_FALSE(c.snap->lerp);
}

TEST(SnapScrollRect, OnePageKeepsItsPageOnAFlickAndNoPagesAreNeverPaged) {
  Carousel c;
  c.snap->InitPoints(1);
  // With a single point at 0, a forward flick resting at 0.4 finds nothing beyond it and keeps
  // page 0.
  c.release(0.4f, 0.05f, -300.0f);
  c.h.step(7);
  EXPECT_EQ(c.snap->index, 0);
  c.snap->InitPoints(0);
  // Drops what the one-page flick reported, so the final check covers only the calls made with
  // zero pages. Neither buttons, jumps nor either kind of release may then report a page or change
  // the index.
  c.changes.clear();
  c.snap->NextPage();
  c.snap->SetPage(1);
  c.release(0.4f, 0.5f, 0.0f);
  c.release(0.4f, 0.05f, -300.0f);
  c.h.step(7);
  EXPECT_EQ(c.snap->index, 0);
  EXPECT_TRUE(c.changes.empty());
}

TEST(Timer, RunsTheTaskOnceAfterTheDelayAndDiesWithItsComponent) {
  Carousel c;
  int runs = 0;
  // 0.5 s is 30 frames. The task must still be waiting after 29 and must have run after 31, which
  // leaves a frame of tolerance on each side.
  Timer::Schedule(c.snap, 0.5f, [&] { ++runs; });
  EXPECT_EQ(Timer::statics(c.h.world).behaviour.get(), c.snap);
  c.h.step(29);
  EXPECT_EQ(runs, 0);
  c.h.step(2);
  EXPECT_EQ(runs, 1);
  c.h.step(60);
  EXPECT_EQ(runs, 1);
  Timer::Schedule(c.snap, 0.2f, [&] { ++runs; });
  // The task's host is destroyed before its 0.2 s, or 12 frames, have passed. Thirty more frames
  // show that the task is dropped with it.
  c.h.world.destroy(&c.snap->gameObject());
  c.h.step(30);
  EXPECT_EQ(runs, 1);
}

struct SwipeCase {
  float dx, dy;
  // The choice expected after a straight swipe. For a diagonal or a tap it only sets the starting
  // state, which must then survive.
  bool listsTakeDrags;
};

class Swipe : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(Swipe, HandsTheNextDragsToTheListsOrTheCarousel) {
  const SwipeCase& s = GetParam();
  Harness h;
  h.load("Shop");
  h.step();
  auto* full = h.component<platform::ScrollView>("Canvas/Carousel");
  auto* hero = h.component<platform::ScrollView>("Canvas/Carousel/Content/SkinPage/List");
  auto* pet = h.component<platform::ScrollView>("Canvas/Carousel/Content/PetPage/List");
  // Start from the opposite choice so each swipe shows its effect.
  full->setEnabled(s.listsTakeDrags);
  hero->setEnabled(!s.listsTakeDrags);
  pet->setEnabled(!s.listsTakeDrags);
  h.touchDown(360, 1000);
  h.step();
  h.touchMove(360 + s.dx / 2, 1000 + s.dy / 2);
  h.step();
  h.touchUp(360 + s.dx, 1000 + s.dy);
  h.step();
  // Exactly one of the two distances must be zero for a change. A tap has both at zero, so it
  // counts as straight and is ruled out by moved.
  const bool straight = s.dx == 0.0f || s.dy == 0.0f;
  const bool moved = s.dx != 0.0f || s.dy != 0.0f;
  const bool changes = straight && moved;
  EXPECT_EQ(full->enabled(), changes ? !s.listsTakeDrags : s.listsTakeDrags);
  EXPECT_EQ(hero->enabled(), changes ? s.listsTakeDrags : !s.listsTakeDrags);
  EXPECT_EQ(pet->enabled(), hero->enabled());
}

// Vertical swipes hand the drags to the lists, horizontal ones to the carousel, in either
// direction.
INSTANTIATE_TEST_SUITE_P(Directions, Swipe,
                         ::testing::Values(SwipeCase{0, 200, true}, SwipeCase{0, -200, true}, SwipeCase{-200, 0, false},
                                           SwipeCase{200, 0, false}, SwipeCase{200, 200, true},  // diagonal: no change
                                           SwipeCase{0, 0, false}));                             // tap: no change

}  // namespace
}  // namespace game

namespace game {
namespace {

struct ShopSize {
  const char* name;
  float w, h;
};

// The skin list of the real shop scene, at a phone's and a tablet's size.
class ShopList : public ::testing::TestWithParam<ShopSize> {
 protected:
  void SetUp() override {
    // Set before loading so that the scene's first layout already uses this size.
    h.world.input().injected().setScreenSize({GetParam().w, GetParam().h});
    h.load("Shop");
    h.step(2);
    list = h.component<platform::ScrollView>("Canvas/Carousel/Content/SkinPage/List");
  }
  platform::Rect card(int i) {
    return h
        .component<platform::RectTransform>("Canvas/Carousel/Content/SkinPage/List/Content/Card" + std::to_string(i))
        ->worldRect();
  }
  // A slow drag of the finger by (dx, dy) pixels, starting inside the list, then a second to settle.
  void drag(float dx, float dy) {
    const platform::Rect view = list->viewRect();
    // Starts 30 percent above the lower edge, since y grows upwards and the list test slides up by
    // 0.4 of the screen height.
    const float x = view.center().x, y = view.min.y + 0.3f * (view.max.y - view.min.y);
    h.touchDown(x, y);
    h.step();
    for (int i = 1; i <= 10; ++i) {
      h.touchMove(x + dx * float(i) / 10.0f, y + dy * float(i) / 10.0f);
      h.step();
    }
    h.touchUp(x + dx, y + dy);
    h.step(60);
  }
  Harness h;
  platform::ScrollView* list = nullptr;
};

TEST_P(ShopList, SpansTheScreenAndScrollsToItsLastRow) {
  const platform::Rect view = list->viewRect();
  const float content = list->content->worldRect().max.y - list->content->worldRect().min.y;
  EXPECT_GT(content, view.max.y - view.min.y) << "taller than its view, so it must scroll";
  EXPECT_LT(card(4).min.y, view.min.y - 1.0f) << "the last row starts cut off";
  EXPECT_GT(card(0).max.x - card(0).min.x, 0.9f * GetParam().w) << "rows use the width, no wide margins";
  drag(0.0f, 0.4f * GetParam().h);
  EXPECT_GE(card(4).min.y, view.min.y - 1.0f) << "a slide up shows the whole last row";
}

// A sideways swipe on a fresh shop's list still turns the page: the list scrolls up and down only.
TEST_P(ShopList, ASidewaysSwipeOnTheListTurnsThePage) {
  auto* snap = h.component<SnapScrollRect>("Canvas/Carousel");
  // The swipe has to begin on a list that is active; with the list switched off, the page would
  // turn without showing that the list lets sideways drags through.
  ASSERT_TRUE(list->isActiveAndEnabled());
  drag(-0.6f * GetParam().w, 0.0f);
  h.stepUntil([&] { return !snap->lerp; }, 600);
  EXPECT_EQ(snap->index, 1);
}

// The name function labels each case; gtest accepts only letters, digits and underscores in it.
INSTANTIATE_TEST_SUITE_P(Sizes, ShopList,
                         ::testing::Values(ShopSize{"p720x1280", 720, 1280}, ShopSize{"tablet1536x2048", 1536, 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
