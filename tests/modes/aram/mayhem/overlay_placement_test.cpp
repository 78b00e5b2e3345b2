/*
 * Checks how the game window is picked out of the top-level windows and where the overlay then
 * goes. The window tests feed hand-built windows to is_game_window and find_game_window, which
 * depend on title, class, visibility and size. The placement tests take the later steps apart: the
 * centre of a rectangle, the monitor chosen from it, and the overlay's corner on that monitor. No
 * window system is involved, since inputs and results are plain values, and most tests walk a
 * table whose row name is printed on failure.
 */
#include "modes/aram/mayhem/overlay/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn::modes::aram::mayhem::overlay {
namespace {

using platform::TopLevelWindow;
using platform::WindowRect;

// The rectangle starts at 0, 0, so w and h are its right and bottom edges and also its size. The
// id matters just where a test must tell several windows apart.
TopLevelWindow window(std::string title, std::string cls, int w, int h, bool visible = true,
                      std::uint64_t id = 1) {
  return TopLevelWindow{id, visible, std::move(title), std::move(cls), WindowRect{0, 0, w, h}};
}

// A window qualifies by the full title under any class, or by the short title together with the
// exact class name. Either way it must be visible and at least 600 wide and 400 high, both limits
// included. For the title buffer rows, the full title has 29 characters: after 250 fillers it
// would end at 279, past 255, while after 200 it ends at 229 and is found.
TEST(GameWindow, TitleAndClassRules) {
  struct Case {
    const char* name;
    TopLevelWindow window;
    bool want;
  };
  const Case cases[] = {
      {"full title any class, mixed case",
       window("League of Legends (TM) Client", "Whatever", 1920, 1080), true},
      {"class and short title", window("LEAGUE OF LEGENDS", "RiotWindowClass", 1280, 720), true},
      {"class without the short title", window("Launcher", "RiotWindowClass", 1280, 720), false},
      {"longer class name", window("League of Legends", "RiotWindowClassX", 1280, 720), false},
      {"no match", window("Terminal", "XTerm", 1920, 1080), false},
      {"minimized box", window("League of Legends (TM) Client", "", 160, 28), false},
      {"599 wide", window("League of Legends (TM) Client", "", 599, 800), false},
      {"399 high", window("League of Legends (TM) Client", "", 800, 399), false},
      {"600 x 400 qualifies", window("League of Legends (TM) Client", "", 600, 400), true},
      {"not visible", window("League of Legends (TM) Client", "", 1920, 1080, false), false},
      {"empty title and class", window("", "", 1920, 1080), false},
      // Only ASCII letters are lower-cased: a Turkish dotted capital I stays as it is.
      {"non-ASCII capital kept",
       window("\xC4\xB0"
              "eague of legends (tm) client",
              "", 1920, 1080),
       false},
      // The title is read into 255 units: a match past them is never seen.
      {"match beyond the title buffer",
       window(std::string(250, 'x') + "league of legends (tm) client", "", 1920, 1080), false},
      {"match inside the title buffer",
       window(std::string(200, 'x') + "league of legends (tm) client" + std::string(5000, 'y'), "",
              1920, 1080),
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_game_window(c.window), c.want) << c.name;
}

// Title and visibility would pass here, so the missing rectangle alone must turn the window down.
TEST(GameWindow, NoRectangleIsNoGameWindow) {
  auto w = window("League of Legends (TM) Client", "", 1920, 1080);
  w.rect.reset();
  EXPECT_FALSE(is_game_window(w));
}

TEST(GameWindow, FirstQualifyingInOrderAfterSkippedOnes) {
  // Id 1 is hidden and id 2 is too small. Ids 3 and 4 both qualify, by different rules, so getting
  // 3 shows that list order decides and that the full title has no precedence over the class rule.
  std::vector<TopLevelWindow> windows = {
      window("League of Legends (TM) Client", "", 1920, 1080, false, 1),
      window("League of Legends (TM) Client", "", 160, 28, true, 2),
      window("League of Legends", "RiotWindowClass", 1280, 720, true, 3),
      window("League of Legends (TM) Client", "", 1920, 1080, true, 4),
  };
  auto found = find_game_window(windows);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, 3u);
  EXPECT_FALSE(find_game_window({}));
}

// The first width is 2147483647 + 2147483648 = 4294967295, which does not fit in 32 signed bits,
// so the size has to be worked out in a wider type. With the edges swapped the width is negative,
// and the window is refused as too narrow.
TEST(GameWindow, ExtremeRectanglesDoNotOverflow) {
  auto w = window("League of Legends (TM) Client", "", 0, 0);
  w.rect = WindowRect{std::numeric_limits<std::int32_t>::min(), 0,
                      std::numeric_limits<std::int32_t>::max(), 1000};
  EXPECT_TRUE(is_game_window(w));
  w.rect = WindowRect{std::numeric_limits<std::int32_t>::max(), 0,
                      std::numeric_limits<std::int32_t>::min(), 1000};
  EXPECT_FALSE(is_game_window(w));
}

TEST(WindowText, CutsAtWholeCharactersInUtf16Units) {
  // U+1F600 takes two units: with three units left only one such fits.
  EXPECT_EQ(window_text("AB\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 4), "ab\xF0\x9F\x98\x80");
  // After "ab" one unit is left, but the character needs two, so it is dropped whole instead of
  // being cut in half.
  EXPECT_EQ(window_text("AB\xF0\x9F\x98\x80", 3), "ab");
  // A byte that is not valid UTF-8 becomes U+FFFD and reading goes on after it. The literal is
  // split because "A" is a hex digit and would otherwise be read as part of the \xFF escape.
  EXPECT_EQ(window_text("\xFF"
                        "A",
                        10),
            "\xEF\xBF\xBD"
            "a");
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so these values must
// be caught before the cast: NaN gives 0, the others the nearest limit.
TEST(Nearest, HalvesAwayFromZeroAndSaturates) {
  struct Case {
    double in;
    std::int32_t want;
  } cases[] = {{147.5, 148},
               {-147.5, -148},
               {849.9999, 850},
               {std::nan(""), 0},
               {1e300, std::numeric_limits<std::int32_t>::max()},
               {-1e300, std::numeric_limits<std::int32_t>::min()},
               {INFINITY, std::numeric_limits<std::int32_t>::max()}};
  for (const auto& c : cases) EXPECT_EQ(nearest_i32(c.in), c.want) << c.in;
}

// x is the monitor's left edge plus its width, less the scaled 680 and 24; y is its top plus the
// scaled 118. At scale 1 that is 1920 - 680 - 24 = 1216, and on B 1920 + 2560 - 1020 - 36 = 3424.
// Each product is rounded by itself, so a NaN scale makes them 0 and leaves x = 1920. At 1e12 the
// products saturate first, then 1920 - 2 * 2147483647 saturates again to kMin, which is why the
// sums need more than 32 bits.
TEST(Placement, OverlayPositionTable) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* name;
    host::Monitor monitor;
    Point want;
  } cases[] = {
      {"one monitor s = 1", {0, 0, 1920, 1080, 1.0}, {1216, 118}},
      {"B at s = 1.5", {1920, 0, 2560, 1440, 1.5}, {3424, 177}},
      // 680, 24 and 118 at 1.25 give 850, 30 and 147.5 -> 148.
      {"s = 1.25", {0, 0, 2560, 1440, 1.25}, {2560 - 880, 148}},
      {"s = 2", {0, 0, 3840, 2160, 2.0}, {3840 - 1408, 236}},
      {"right end beyond 32 bits", {kMax, 0, 4000000000u, 100, 1.0}, {kMax, 118}},
      {"far left", {kMin, kMin, 0, 0, 1.0}, {kMin, kMin + 118}},
      {"scale not finite", {0, 0, 1920, 1080, std::nan("")}, {1920, 0}},
      {"huge scale", {0, 0, 1920, 1080, 1e12}, {kMin, kMax}},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay_position(c.monitor), c.want) << c.name;
}

// The order of preference is the listed monitor under the game's centre, then the main window's
// monitor, then the overlay's own. The row fields follow that order, with the flag for the main
// window's presence in second place. With nothing left to try there is no monitor.
TEST(Placement, MonitorChoice) {
  const host::Monitor a{0, 0, 1920, 1080, 1.0};
  const host::Monitor b{1920, 0, 2560, 1440, 1.5};
  const host::Monitor zero{0, 0, 0, 1080, 1.0};
  // A also ends at x = 1920 and comes first in the list, so B is chosen just because a monitor
  // includes its left edge and excludes its right one.
  const WindowRect on_edge{1000, 0, 2840, 1000};  // centre x = 1920: on B
  const WindowRect on_a{0, 0, 1920, 1080};
  struct Case {
    const char* name;
    MonitorChoice choice;
    std::optional<host::Monitor> want;
  } cases[] = {
      {"centre on the left edge of B", {on_edge, true, std::vector{a, b}, a, a}, b},
      {"game on A", {on_a, true, std::vector{a, b}, b, b}, a},
      {"no game: main's monitor", {std::nullopt, true, std::vector{a, b}, b, a}, b},
      {"no main: overlay's monitor", {on_a, false, std::vector{a, b}, b, a}, a},
      {"no monitor list: main's", {on_a, true, std::nullopt, b, a}, b},
      {"empty monitor list: main's", {on_a, true, std::vector<host::Monitor>{}, b, a}, b},
      {"width 0 contains nothing", {on_a, true, std::vector{zero}, std::nullopt, a}, a},
      {"centre outside every monitor",
       {WindowRect{5000, 5000, 6000, 6000}, true, std::vector{a}, std::nullopt, std::nullopt},
       std::nullopt},
      {"nothing reported",
       {std::nullopt, true, std::nullopt, std::nullopt, std::nullopt},
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_monitor(c.choice), c.want) << c.name;
}

// The centre is the left edge plus half the width, and it is the half that is truncated. Averaging
// the edges instead would give (-3 + 0) / 2 = -1 for the first rectangle, not -2.
TEST(Placement, CentreTruncatesTowardZero) {
  EXPECT_EQ(rect_centre({-3, -3, 0, 0}), (Point{-2, -2}));  // -3 + 3/2 = -2
  EXPECT_EQ(rect_centre({0, 0, 5, 5}), (Point{2, 2}));
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::overlay
