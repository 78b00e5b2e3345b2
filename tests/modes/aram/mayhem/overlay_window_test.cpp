/*
 * Runs the overlay window's life against a headless shell that records what happens to its
 * windows. create_window must come first: it makes the window hidden and places it, show_payload
 * then moves it to the game's monitor, makes it visible and sends the data event, and hide takes
 * it away again. The tests steer placement through the fake window list and the monitors the shell
 * reports, then read position, visibility and events back from the shell.
 */
#include <gtest/gtest.h>

#include "modes/aram/mayhem/overlay.h"
#include "modes/aram/mayhem/overlay/loops.h"
#include "support/test_app.h"

namespace vorn::modes::aram::mayhem::overlay {
namespace {

using platform::TopLevelWindow;
using platform::WindowRect;

// A headless app whose overlay platform is a fake window list.
struct OverlayApp {
  testing::TestApp t;
  // Shared with the registered OverlayPlatform, so a list set later through game_at is what the
  // overlay code sees.
  std::shared_ptr<platform::FakeTopLevelWindows> windows =
      std::make_shared<platform::FakeTopLevelWindows>();
  OverlayApp() {
    auto p = std::make_shared<OverlayPlatform>();
    p->windows = windows;
    p->open_key_state = [] { return std::make_unique<platform::FakeKeyState>(); };
    t.states.manage(p);
  }
  // Title and class already match, so the rectangle decides: under 600 by 400 it would not count
  // as the game.
  void game_at(WindowRect rect) {
    windows->set(
        {TopLevelWindow{1, true, "League of Legends (TM) Client", "RiotWindowClass", rect}});
  }
};

const host::Monitor kA{0, 0, 1920, 1080, 1.0};
const host::Monitor kB{1920, 0, 2560, 1440, 1.5};

TEST(OverlayWindow, CreatedHiddenAndPlacedOnce) {
  OverlayApp o;
  o.t.shell.set_monitors(std::vector{kA, kB});
  o.t.shell.set_current_monitor("main", kA);
  ASSERT_TRUE(create_window(o.t.app));
  auto spec = o.t.shell.window_spec(kOverlayLabel);
  ASSERT_TRUE(spec);
  EXPECT_FALSE(spec->visible);
  EXPECT_FALSE(spec->focusable);
  EXPECT_TRUE(spec->click_through);
  EXPECT_TRUE(spec->popup);
  EXPECT_EQ(spec->width, 680);
  EXPECT_EQ(spec->height, 390);
  EXPECT_EQ(o.t.shell.window_visible(kOverlayLabel), false);
  // With no game window the main window's monitor is used: 1920 - 680 - 24 = 1216.
  EXPECT_EQ(o.t.shell.window_position(kOverlayLabel), (std::pair{1216, 118}));
  // A second call changes nothing.
  o.t.shell.set_current_monitor("main", kB);
  ASSERT_TRUE(create_window(o.t.app));
  EXPECT_EQ(o.t.shell.window_position(kOverlayLabel), (std::pair{1216, 118}));
}

TEST(OverlayWindow, ShowFollowsTheGameToItsMonitor) {
  OverlayApp o;
  o.t.shell.set_monitors(std::vector{kA, kB});
  // Main stays on A while the game's centre lies on B, so the overlay, first placed on A, has to
  // move during the show: 1920 + 2560 - 1020 - 36 = 3424 and 118 * 1.5 = 177.
  o.t.shell.set_current_monitor("main", kA);
  ASSERT_TRUE(create_window(o.t.app));
  o.game_at({1000, 0, 2840, 1000});  // centre x = 1920: monitor B
  MayhemOverlayPayload p;
  p.champion_id = 103;
  p.champion_name = "阿狸";
  show_payload(o.t.app, p);
  EXPECT_EQ(o.t.shell.window_position(kOverlayLabel), (std::pair{3424, 177}));
  EXPECT_EQ(o.t.shell.window_visible(kOverlayLabel), true);
  auto events = o.t.shell.events_named(kOverlayDataEvent);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(
      events[0].text,
      R"({"championId":103,"championKey":"","championName":"阿狸","loading":false,"message":"","augments":[]})");
  hide(o.t.app);
  EXPECT_EQ(o.t.shell.window_visible(kOverlayLabel), false);
}

// The event carries the payload's own text: its decimals keep the forms the
// record writes (1e16, 12.0), not those of a second writer (1e+16, 12).
TEST(OverlayWindow, ThePayloadGoesOutAsItsRecordWritesIt) {
  OverlayApp o;
  ASSERT_TRUE(create_window(o.t.app));
  MayhemOverlayPayload p;
  p.champion_id = 103;
  p.augments = {{1, "k", "n", 0, 1e16, 12.0}, {2, "m", "o", 1, 1.5e-7, 0.5}};
  show_payload(o.t.app, p);
  auto events = o.t.shell.events_named(kOverlayDataEvent);
  ASSERT_EQ(events.size(), 1u);
  // This ties the event to the record's own text; the two searches below pin the number forms
  // themselves, so a change inside serialize() would be noticed too.
  EXPECT_EQ(events[0].text, p.serialize());
  EXPECT_NE(events[0].text.find(R"("performance":1e16,"popular":12.0})"), std::string::npos)
      << events[0].text;
  EXPECT_NE(events[0].text.find(R"("performance":1.5e-7,"popular":0.5})"), std::string::npos)
      << events[0].text;
}

TEST(OverlayWindow, FallsBackToMainThenOverlayMonitorThenStays) {
  OverlayApp o;
  ASSERT_TRUE(create_window(o.t.app));
  EXPECT_FALSE(o.t.shell.window_position(kOverlayLabel));  // nothing reported: not moved
  o.t.shell.set_current_monitor(std::string(kOverlayLabel), kB);
  // Without a main window its monitor drops out of the choice, leaving the overlay's own, B.
  o.t.shell.remove_window("main");
  position_window(o.t.app);
  EXPECT_EQ(o.t.shell.window_position(kOverlayLabel), (std::pair{3424, 177}));
}

TEST(OverlayWindow, AShowWhoseKeyWasReleasedIsDropped) {
  OverlayApp o;
  ASSERT_TRUE(create_window(o.t.app));
  // Champion and active flag fit the payload, so the released key is the single reason for the
  // drop.
  MayhemOverlayState state;
  state.champion_id = 103;
  state.active = true;
  state.hotkey_held = false;  // released before the show was carried out
  MayhemOverlayPayload p;
  p.champion_id = 103;
  show_payload(o.t.app, p, [&](const MayhemOverlayPayload& q) { return still_wanted(state, q); });
  EXPECT_TRUE(o.t.shell.events_named(kOverlayDataEvent).empty());
  // The condition is asked before anything is done: the window was not even shown for a moment.
  EXPECT_TRUE(o.t.shell.visibility_log(kOverlayLabel).empty());
}

// create_window is not called here, so both calls find no window and must return without sending
// the event.
TEST(OverlayWindow, NoOverlayWindowDropsShowAndHide) {
  OverlayApp o;
  show_payload(o.t.app, MayhemOverlayPayload{});
  hide(o.t.app);
  EXPECT_TRUE(o.t.shell.events_named(kOverlayDataEvent).empty());
}

}  // namespace
}  // namespace vorn::modes::aram::mayhem::overlay
