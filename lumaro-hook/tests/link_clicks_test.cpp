#include "conversation/link_clicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaro::hook {
namespace {

// A press ('d' down, 'D' the system's double-click message) or a release
// ('u'), on a link, at a time and place.
struct Step {
  char what;
  long link;
  uint32_t time_ms = 0;
  int x = 10;
  int y = 10;
};

// How many releases were clicks to act on.
int clicks(const std::vector<Step>& steps) {
  LinkClicks links;
  const DoubleClickLimits limits{500, 4, 4};
  int n = 0;
  for (const Step& s : steps) {
    if (s.what == 'u') {
      n += links.release(s.link);
    } else {
      links.press({s.link, s.time_ms, s.x, s.y, s.what == 'D'}, limits);
    }
  }
  return n;
}

TEST(LinkClicks, ADoubleOrTripleClickActsOnceHoweverItsPressesCameAndSlowerClicksEachAct) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
    int clicks;
  };
  const std::vector<Case> cases = {
      {"one click", {{'d', 7, 100}, {'u', 7, 110}}, 1},
      {"the system's double click", {{'d', 7, 100}, {'u', 7, 110}, {'D', 7, 130}, {'u', 7, 140}}, 1},
      // The second press came as a plain press: known by time and place.
      {"a double click given as two presses", {{'d', 7, 100}, {'u', 7, 110}, {'d', 7, 130}, {'u', 7, 140}}, 1},
      {"the time counted across the wrap",
       {{'d', 7, 0xFFFFFFF0u}, {'u', 7, 0xFFFFFFF8u}, {'d', 7, 0x10}, {'u', 7, 0x18}}, 1},
      {"a triple click", {{'d', 7, 100}, {'u', 7, 110}, {'D', 7, 130}, {'u', 7, 140}, {'d', 7, 160}, {'u', 7, 170}}, 1},
      {"a second click after the double-click time",
       {{'d', 7, 100}, {'u', 7, 110}, {'d', 7, 600}, {'u', 7, 610}}, 2},
      {"a second click two pixels away", {{'d', 7, 100}, {'u', 7, 110}, {'d', 7, 130, 12}, {'u', 7, 140}}, 2},
      {"a second click on another link", {{'d', 7, 100}, {'u', 7, 110}, {'d', 90, 130}, {'u', 90, 140}}, 2},
      {"released on another link", {{'d', 7, 100}, {'u', 90, 110}}, 0},
      {"a release without a press", {{'u', 7, 110}}, 0},
      {"one press, two releases", {{'d', 7, 100}, {'u', 7, 110}, {'u', 7, 120}}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(clicks(c.steps), c.clicks) << c.name;
}

}  // namespace
}  // namespace lumaro::hook
