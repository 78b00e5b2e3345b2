#include "app/tray_events.h"

#include <gtest/gtest.h>

#include "lcu/config.h"
#include "support/test_app.h"

namespace vorn::app {
namespace {

using Kind = host::TrayIconEvent::Kind;
using Button = host::TrayIconEvent::Button;

struct TrayApp : testing::TestApp {
  TrayApp() {
    shell.set_close_listener([this](std::string_view label) {
      return on_window_event(app, label, WindowEvent::CloseRequested);
    });
  }
};

TEST(Tray, MenuItemsInOrder) {
  TrayApp t;
  ASSERT_TRUE(build_tray(t.app));
  auto tray = t.shell.tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->id, "quor-tray");
  EXPECT_EQ(tray->tooltip, "沃恩助手");
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& i : tray->items) items.emplace_back(i.id, i.label);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"show", "显示 沃恩助手"},
                                                                     {"career", "战绩"},
                                                                     {"search", "查询"},
                                                                     {"game", "对局"},
                                                                     {"settings", "设置"},
                                                                     {"quit", "退出"}}));
}

TEST(Tray, MenuEvents) {
  struct Case {
    const char* id;
    bool shows;
    const char* navigates;  // payload or nullptr
    std::optional<int> quit;
  } cases[] = {
      {"show", true, nullptr, std::nullopt},        {"career", true, "career", std::nullopt},
      {"search", true, "search", std::nullopt},     {"game", true, "game", std::nullopt},
      {"settings", true, "settings", std::nullopt}, {"quit", false, nullptr, 0},
      {"Career", false, nullptr, std::nullopt},     {"", false, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    TrayApp t;
    ASSERT_TRUE(build_tray(t.app));
    ASSERT_TRUE(t.shell.hide_window("main"));
    t.shell.choose_tray_item(c.id);
    EXPECT_EQ(t.shell.window_visible("main"), c.shows) << c.id;
    auto events = t.shell.events_named("quor://navigate");
    if (c.navigates) {
      ASSERT_EQ(events.size(), 1u) << c.id;
      EXPECT_EQ(events[0].payload, nlohmann::ordered_json(c.navigates)) << c.id;
    } else {
      EXPECT_TRUE(events.empty()) << c.id;
    }
    EXPECT_EQ(t.shell.quit_code(), c.quit) << c.id;
  }
}

TEST(Tray, NavigationWithoutMainWindowOnlyEmits) {
  TrayApp t;
  ASSERT_TRUE(build_tray(t.app));
  t.shell.set_close_listener(nullptr);
  ASSERT_TRUE(t.shell.close_window("main"));  // actually closed
  t.shell.choose_tray_item("career");
  EXPECT_FALSE(t.shell.has_window("main"));
  EXPECT_EQ(t.shell.events_named("quor://navigate").size(), 1u);
}

TEST(Tray, OnlyLeftButtonUpShows) {
  struct Case {
    const char* name;
    host::TrayIconEvent event;
    bool shows;
  } cases[] = {
      {"left up", {Kind::Click, Button::Left, true}, true},
      {"left down", {Kind::Click, Button::Left, false}, false},
      {"right up", {Kind::Click, Button::Right, true}, false},
      {"middle up", {Kind::Click, Button::Middle, true}, false},
      {"double click", {Kind::DoubleClick, Button::Left, true}, false},
      {"enter", {Kind::Enter, Button::Left, true}, false},
  };
  for (const auto& c : cases) {
    TrayApp t;
    ASSERT_TRUE(build_tray(t.app));
    ASSERT_TRUE(t.shell.hide_window("main"));
    t.shell.tray_icon_event(c.event);
    EXPECT_EQ(t.shell.window_visible("main"), c.shows) << c.name;
  }
}

TEST(CloseToTray, HidesOnlyWhileATrayIconExists) {
  {
    TrayApp t;
    ASSERT_TRUE(build_tray(t.app));
    ASSERT_TRUE(t.shell.close_window("main"));
    EXPECT_EQ(t.shell.window_visible("main"), false);  // hidden, still there
    EXPECT_EQ(t.shell.quit_code(), std::nullopt);
  }
  {
    // Without a tray a hidden window could never come back: the close goes
    // ahead, and with the main window gone the program ends.
    TrayApp t;
    t.shell.set_tray_fails("no tray here");
    EXPECT_FALSE(build_tray(t.app));
    ASSERT_TRUE(t.shell.close_window("main"));
    EXPECT_FALSE(t.shell.has_window("main"));
    on_window_event(t.app, "main", WindowEvent::Destroyed);
    EXPECT_EQ(t.shell.quit_code(), 0);
  }
  {
    // With the setting off the close goes ahead; the tray keeps the program.
    TrayApp t;
    auto config = lcu::config::ConfigState::load(t.app.data_dir());
    t.states.manage(config);
    lcu::config::GeneralSettings off;
    off.minimize_to_tray = false;
    off.log_level = "info";
    ASSERT_TRUE(config->update_general_settings(off));
    ASSERT_TRUE(build_tray(t.app));
    ASSERT_TRUE(t.shell.close_window("main"));
    EXPECT_FALSE(t.shell.has_window("main"));
    on_window_event(t.app, "main", WindowEvent::Destroyed);
    EXPECT_EQ(t.shell.quit_code(), std::nullopt);
  }
  {
    TrayApp t;
    ASSERT_TRUE(build_tray(t.app));
    on_window_event(t.app, "main", WindowEvent::Destroyed);
    EXPECT_EQ(t.shell.quit_code(), std::nullopt);  // the tray still reaches the program
  }
}

}  // namespace
}  // namespace vorn::app
