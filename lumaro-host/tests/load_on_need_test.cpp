#include "watch/load_on_need.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaro {
namespace {

struct Library {
  int load_number = 0;  // 0: never loaded
  bool ok = false;
  bool loaded() const { return ok; }
};

// Needs in order, each with whether its load (if one is made) succeeds: a
// failed load is made again at the next need, with a retry first; once one
// succeeds, later needs load nothing.
TEST(LoadOnNeed, RetriesAFailedLoadAtTheNextNeedAndKeepsASuccessfulOne) {
  struct Need {
    bool load_succeeds;
    std::vector<std::string> events;  // what this need did
    int load_number;                  // of the value it got
    bool ok;
  };
  const Need needs[] = {
      {false, {"load"}, 1, false},
      {false, {"retry", "load"}, 2, false},
      {true, {"retry", "load"}, 3, true},
      {false, {}, 3, true},
      {true, {}, 3, true},
  };
  LoadOnNeed<Library> library;
  int loads = 0;
  for (size_t i = 0; i < std::size(needs); ++i) {
    std::vector<std::string> events;
    const Library& got = library.get(
        [&] {
          events.push_back("load");
          return Library{++loads, needs[i].load_succeeds};
        },
        [&] { events.push_back("retry"); });
    EXPECT_EQ(events, needs[i].events) << "need " << i;
    EXPECT_EQ(got.load_number, needs[i].load_number) << "need " << i;
    EXPECT_EQ(got.ok, needs[i].ok) << "need " << i;
  }
}

}  // namespace
}  // namespace lumaro
