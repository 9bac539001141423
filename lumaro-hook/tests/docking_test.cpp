#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "panel/icon_placement.h"
#include "panel/spring.h"
#include "panel/strip.h"
#include "panel/strip_animation.h"

namespace lumaro::hook {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Spring, StepLength) {
  struct Case {
    std::optional<double> since_last;
    double h;
  } cases[] = {{std::nullopt, 0.016}, {0.005, 0.005}, {0.016, 0.016}, {0.032, 0.032},
               {0.5, 0.032},          {kInf, 0.032},  {kNaN, 0.032},  {0.0, 0.0},  {-0.5, 0.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(spring_step_seconds(c.since_last), c.h);
}

// Opening at a steady 16 ms tick: the strip of a 320-pixel panel, step by
// step. The spring overshoots (x peaks near 1.017 at step 20) but the strip
// stays at 320, and the animation ends at step 40 exactly at rest.
TEST(Spring, OpeningTrajectoryOvershootsAndComesToRest) {
  const std::vector<int> expected_widths = {17,  45,  78,  113, 148, 180, 209, 234, 256, 274, 288, 299, 308, 314,
                                            319, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320,
                                            320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 320};
  SpringState state;
  std::vector<int> widths;
  double peak = 0;
  bool finished = false;
  while (!finished && widths.size() < 200) {
    const SpringStep step = spring_step(state, 1.0, spring_step_seconds(0.016));
    state = step.state;
    finished = step.finished;
    peak = std::max(peak, state.x);
    widths.push_back(wanted_strip_width(state.x, 1.0, 320, PanelAnimation::spring));
  }
  EXPECT_EQ(widths, expected_widths);
  EXPECT_NEAR(peak, 1.0170, 0.0001);
  EXPECT_EQ(state, (SpringState{1.0, 0.0}));
}

TEST(Spring, FirstStepsByHand) {
  // v' = v + h·(210·(T − x) − 20.867584·v), x' = x + h·v'.
  SpringStep step = spring_step({0, 0}, 1.0, 0.016);
  EXPECT_DOUBLE_EQ(step.state.v, 3.36);
  EXPECT_DOUBLE_EQ(step.state.x, 0.05376);
  step = spring_step(step.state, 1.0, 0.016);
  EXPECT_NEAR(step.state.v, 5.4175250842, 1e-9);
  EXPECT_NEAR(step.state.x, 0.1404404013, 1e-9);
  EXPECT_FALSE(step.finished);
}

TEST(Spring, RestNeedsBothPositionAndSpeedWithinTolerance) {
  EXPECT_TRUE(spring_step({0.9999, 0.0}, 1.0, 0.0).finished);
  EXPECT_FALSE(spring_step({0.998, 0.0}, 1.0, 0.0).finished);  // still 0.002 away
  EXPECT_FALSE(spring_step({1.0, 0.01}, 1.0, 0.0).finished);   // on target but moving
  const SpringStep done = spring_step({0.0004, -0.0002}, 0.0, 0.0);
  EXPECT_TRUE(done.finished);
  EXPECT_EQ(done.state, (SpringState{0.0, 0.0}));
}

TEST(Spring, TurnsAroundWhenTheTargetChangesMidway) {
  SpringState state;
  for (int i = 0; i < 5; ++i) state = spring_step(state, 1.0, 0.016).state;
  ASSERT_GT(state.v, 0);
  const double turned_at = state.x;
  double highest = state.x;
  bool finished = false;
  for (int i = 0; i < 200 && !finished; ++i) {
    const SpringStep step = spring_step(state, 0.0, 0.016);
    state = step.state;
    finished = step.finished;
    highest = std::max(highest, state.x);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(highest, turned_at);  // it keeps some of its speed before turning
  EXPECT_EQ(state, (SpringState{0.0, 0.0}));
}

TEST(Spring, NonFiniteStateSnapsToTheTarget) {
  for (const SpringState bad : {SpringState{kNaN, 0}, SpringState{0, kInf}, SpringState{1e308, 1e308}}) {
    const SpringStep step = spring_step(bad, 1.0, 0.032);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(step.state, (SpringState{1.0, 0.0}));
  }
}

// The application is resized once when opening starts and once when closing
// ends; in between the panel slides inside a full-width strip.
TEST(Strip, SlideModeResizesTheApplicationTwice) {
  SpringState state;
  int width = 0;
  int changes = 0;
  auto apply = [&](double target) {
    const int wanted = wanted_strip_width(state.x, target, 320, PanelAnimation::slide);
    if (wanted != width) ++changes;
    width = wanted;
  };
  for (double target : {1.0, 0.0}) {
    apply(target);  // the toggle applies the width before the first step
    for (bool finished = false; !finished;) {
      const SpringStep step = spring_step(state, target, 0.016);
      state = step.state;
      finished = step.finished;
      apply(target);
      if (target == 1.0) {
        EXPECT_EQ(width, 320);
      }
    }
  }
  EXPECT_EQ(width, 0);
  EXPECT_EQ(changes, 2);
}

TEST(Strip, WantedWidth) {
  struct Case {
    double x, target;
    PanelAnimation anim;
    int width;
  } cases[] = {
      {0.5, 1, PanelAnimation::spring, 160},    {1.02, 1, PanelAnimation::spring, 320},
      {-0.02, 0, PanelAnimation::spring, 0},    {kNaN, 1, PanelAnimation::spring, 320},
      {kNaN, 0, PanelAnimation::spring, 0},     {0.0, 1, PanelAnimation::slide, 320},
      {0.0004, 0, PanelAnimation::slide, 0},    {0.001, 0, PanelAnimation::slide, 320},
      {0.0, 0, PanelAnimation::slide, 0},       {0.0, 1, PanelAnimation::spring, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wanted_strip_width(c.x, c.target, 320, c.anim), c.width) << c.x << " toward " << c.target;
  }
}

TEST(Strip, PanelWidthInPixels) {
  EXPECT_EQ(panel_width_pixels(320, 96), 320);
  EXPECT_EQ(panel_width_pixels(320, 0), 320);
  EXPECT_EQ(panel_width_pixels(320, 144), 480);
  EXPECT_EQ(panel_width_pixels(333, 120), 416);
  EXPECT_EQ(panel_width_pixels(800, 192), 1600);
}

TEST(Strip, ReservedWidthLeavesTheApplicationItsMinimum) {
  struct Case {
    int wanted, left, right, dpi, reserved;
  } cases[] = {
      {320, 0, 300, 96, 180},      // the application keeps 120
      {320, 100, 1100, 96, 320},   // room enough
      {0, 0, 1000, 96, 0},         // nothing wanted
      {-3, 0, 1000, 96, 0},
      {320, 0, 100, 96, 0},        // already narrower than the minimum
      {480, 0, 500, 144, 320},     // S(120) = 180
      {17, -50, 1000, 96, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reserved_strip_width(c.wanted, c.left, c.right, c.dpi), c.reserved)
        << c.wanted << " of " << c.left << ".." << c.right;
  }
}

TEST(Strip, StripRectangleForNonClientPainting) {
  EXPECT_EQ(strip_rect({8, 31, 700, 592}, 320), (Rect{700, 31, 1020, 592}));
  EXPECT_EQ(strip_rect({8, 31, 700, 592}, 0), std::nullopt);
  EXPECT_EQ(strip_rect({8, 31, 700, 31}, 320), std::nullopt);  // no client height
}

TEST(Strip, PanelRectangleInsideTheStrip) {
  const Rect client{100, 50, 700, 650};
  struct Case {
    int reserved;
    double progress;
    PanelAnimation anim;
    std::optional<Rect> rect;
  } cases[] = {
      {320, 1.0, PanelAnimation::spring, Rect{700, 50, 1020, 650}},
      {160, 0.5, PanelAnimation::spring, Rect{700, 50, 860, 650}},
      {320, 1.0, PanelAnimation::slide, Rect{700, 50, 1020, 650}},
      {320, 0.25, PanelAnimation::slide, Rect{940, 50, 1020, 650}},
      {180, 0.5, PanelAnimation::slide, Rect{860, 50, 880, 650}},  // a narrowed strip
      {180, 0.1, PanelAnimation::slide, std::nullopt},             // still outside it
      {320, 0.0, PanelAnimation::slide, std::nullopt},
      {0, 1.0, PanelAnimation::spring, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel_rect_in_strip(client, c.reserved, c.progress, 320, c.anim), c.rect)
        << c.reserved << " at " << c.progress;
  }
  EXPECT_EQ(panel_rect_in_strip({100, 50, 700, 50}, 320, 1.0, 320, PanelAnimation::spring), std::nullopt);
}

IconPlacementInput restored(const Rect& window, const Rect& client, int dpi, std::optional<Rect> buttons) {
  return {window, client, dpi, buttons, false, std::nullopt};
}

TEST(StripAnimation, OpensAtTheTickAndComesToRestOpen) {
  StripAnimation animation;
  EXPECT_EQ(animation.wanted_width(320, PanelAnimation::spring), 0);  // starts closed
  EXPECT_TRUE(animation.toggle(true, 1'000'000));
  EXPECT_TRUE(animation.running());
  uint64_t now = 1'000'000;
  bool finished = false;
  int steps = 0;
  while (!finished && steps < 200) {
    now += 16'000;
    finished = animation.step(now);
    ++steps;
  }
  EXPECT_EQ(steps, 40);  // the trajectory of the physics table above
  EXPECT_FALSE(animation.running());
  EXPECT_EQ(animation.spring(), (SpringState{1.0, 0.0}));
  EXPECT_EQ(animation.wanted_width(320, PanelAnimation::spring), 320);
  EXPECT_EQ(animation.timing.steps, 40u);
  EXPECT_EQ(animation.elapsed_ms(now), 640u);
}

TEST(StripAnimation, ToggleDuringAnimationOnlyTurnsItAround) {
  StripAnimation animation;
  ASSERT_TRUE(animation.toggle(true, 0));
  for (uint64_t t = 16'000; t <= 80'000; t += 16'000) animation.step(t);
  const double x = animation.spring().x;
  animation.timing.add_recalculation(700);
  EXPECT_FALSE(animation.toggle(false, 80'000));  // the timer runs already
  EXPECT_FALSE(animation.open());
  EXPECT_EQ(animation.spring().x, x);
  EXPECT_EQ(animation.timing.steps, 5u);  // the running animation keeps its totals
  EXPECT_EQ(animation.timing.longest_us, 700u);
  EXPECT_EQ(animation.elapsed_ms(80'000), 80u);
  bool finished = false;
  for (uint64_t t = 96'000; !finished && t < 10'000'000; t += 16'000) finished = animation.step(t);
  EXPECT_TRUE(finished);
  EXPECT_EQ(animation.wanted_width(320, PanelAnimation::spring), 0);
  // The next toggle starts a fresh animation with fresh totals.
  EXPECT_TRUE(animation.toggle(true, 20'000'000));
  EXPECT_EQ(animation.timing.steps, 0u);
  EXPECT_EQ(animation.timing.longest_us, 0u);
}

TEST(StripAnimation, StallsAndMissingInstantsAreBounded) {
  StripAnimation stalled;
  stalled.toggle(true, 0);
  stalled.step(2'000'000);  // two seconds without a tick: one 32 ms step
  SpringStep expected = spring_step({}, 1.0, 0.032);
  EXPECT_EQ(stalled.spring(), expected.state);
  stalled.step(1'000'000);  // a clock read out of order: no time passes
  expected = spring_step(expected.state, 1.0, 0.0);
  EXPECT_EQ(stalled.spring(), expected.state);

  StripAnimation stray;  // a tick without a toggle before it: one nominal tick
  stray.step(5'000);
  EXPECT_EQ(stray.spring(), (SpringState{0.0, 0.0}));
  EXPECT_FALSE(stray.running());
}

TEST(StripAnimation, TimerFailureAndMinimiseJumpToTheTarget) {
  StripAnimation animation;
  ASSERT_TRUE(animation.toggle(true, 0));
  animation.timer_failed();
  EXPECT_FALSE(animation.running());
  EXPECT_EQ(animation.wanted_width(480, PanelAnimation::slide), 480);
  EXPECT_EQ(animation.wanted_width(480, PanelAnimation::spring), 480);

  ASSERT_TRUE(animation.toggle(false, 100'000));
  animation.step(116'000);
  EXPECT_GT(animation.wanted_width(480, PanelAnimation::slide), 0);  // the strip stays until closing ends
  animation.finish_now();
  EXPECT_FALSE(animation.running());
  EXPECT_EQ(animation.spring(), (SpringState{0.0, 0.0}));
  EXPECT_EQ(animation.wanted_width(480, PanelAnimation::slide), 0);
  EXPECT_DOUBLE_EQ(animation.progress(), 0.0);
}

TEST(IconPlacement, ThreeMethods) {
  const Rect window{100, 100, 900, 700};
  const Rect client{108, 140, 892, 692};  // caption 40 high
  const Rect low_caption_client{108, 120, 892, 692};
  const Rect buttons{650, 1, 792, 31};
  struct Case {
    const char* name;
    IconPlacementInput input;
    IconPlacement expected;
  } cases[] = {
      {"beside the buttons", restored(window, client, 96, buttons), {IconMethod::caption_buttons, {720, 104, 744, 128}}},
      {"custom title bar", restored(window, low_caption_client, 96, buttons), {IconMethod::own_title_bar, {760, 106, 784, 130}}},
      {"DWM failed", restored(window, client, 96, std::nullopt), {IconMethod::no_dwm_bounds, {760, 106, 784, 130}}},
      {"DWM empty", restored(window, client, 96, Rect{700, 1, 700, 31}), {IconMethod::no_dwm_bounds, {760, 106, 784, 130}}},
      {"buttons at the left edge", restored(window, client, 96, Rect{20, 1, 160, 31}),
       {IconMethod::caption_buttons, {760, 106, 784, 130}}},
      {"144 DPI", restored({100, 100, 1300, 1000}, {110, 160, 1290, 990}, 144, Rect{990, 1, 1190, 46}),
       {IconMethod::caption_buttons, {1045, 105, 1081, 141}}},
      {"144 DPI caption under S(32)", restored(window, Rect{108, 147, 892, 692}, 144, buttons),
       {IconMethod::own_title_bar, {690, 109, 726, 145}}},
  };
  for (const Case& c : cases) EXPECT_EQ(place_icon_rect(c.input), c.expected) << c.name;
}

TEST(IconPlacement, MaximisedFallbackStaysInsideTheWorkArea) {
  IconPlacementInput input{{-8, -8, 1928, 1048}, {0, 12, 1920, 1040}, 96, std::nullopt, true, Rect{0, 0, 1920, 1040}};
  EXPECT_EQ(place_icon_rect(input), (IconPlacement{IconMethod::own_title_bar, {1780, 6, 1804, 30}}));
  input.work_area = std::nullopt;  // monitor information failed
  EXPECT_EQ(place_icon_rect(input).rect, (Rect{1788, -2, 1812, 22}));
  input.work_area = Rect{3000, 0, 4000, 1000};  // no overlap: not valid
  EXPECT_EQ(place_icon_rect(input).rect, (Rect{1788, -2, 1812, 22}));
  input.maximised = false;
  input.work_area = Rect{0, 0, 1920, 1040};
  EXPECT_EQ(place_icon_rect(input).rect, (Rect{1788, -2, 1812, 22}));
}

TEST(IconPlacement, MethodTexts) {
  EXPECT_EQ(icon_method_text(IconMethod::caption_buttons), "DWM 캡션 버튼 기준");
  EXPECT_EQ(icon_method_text(IconMethod::own_title_bar), "자체 제목표시줄 대체 위치");
  EXPECT_EQ(icon_method_text(IconMethod::no_dwm_bounds), "DWM 값 없음 대체 위치");
  EXPECT_EQ(icon_size(96), 24);
  EXPECT_EQ(icon_size(144), 36);
}

}  // namespace
}  // namespace lumaro::hook
