// The web views' input-method context between a real WebKit view and a
// stand-in module: what the page is told of a composed text (its underlines)
// and where the module is told the caret is (its candidate window's place).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "main_loop.h"
#include "shell/input_method.h"

namespace vorn::shell {
namespace {

// What the stand-in module composes and what it was told.
struct Module {
  std::string preedit;
  // Underlined runs in bytes, as Pango holds them.
  std::vector<std::pair<int, int>> clauses;
  std::vector<GdkRectangle> cursor_locations;
};

struct StandIn {
  GtkIMContext parent;
  Module* module;
};

struct StandInClass {
  GtkIMContextClass parent_class;
};

G_DEFINE_TYPE(StandIn, stand_in, GTK_TYPE_IM_CONTEXT)

void stand_in_init(StandIn* self) {
  self->module = nullptr;
}

void stand_in_class_init(StandInClass* klass) {
  auto* im = GTK_IM_CONTEXT_CLASS(klass);
  im->get_preedit_string = [](GtkIMContext* context, gchar** text, PangoAttrList** attrs,
                              gint* cursor) {
    const Module& m = *reinterpret_cast<StandIn*>(context)->module;
    if (text) *text = g_strdup(m.preedit.c_str());
    if (cursor) *cursor = static_cast<gint>(g_utf8_strlen(m.preedit.c_str(), -1));
    if (!attrs) return;
    *attrs = pango_attr_list_new();
    // Clauses told apart as IBus does: each underlined, the first in another colour.
    for (std::size_t i = 0; i < m.clauses.size(); ++i) {
      PangoAttribute* line = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
      line->start_index = static_cast<guint>(m.clauses[i].first);
      line->end_index = static_cast<guint>(m.clauses[i].second);
      pango_attr_list_insert(*attrs, line);
      if (i == 0) {
        PangoAttribute* shade = pango_attr_background_new(0xc000, 0xc000, 0xffff);
        shade->start_index = line->start_index;
        shade->end_index = line->end_index;
        pango_attr_list_insert(*attrs, shade);
      }
    }
  };
  im->set_cursor_location = [](GtkIMContext* context, GdkRectangle* area) {
    reinterpret_cast<StandIn*>(context)->module->cursor_locations.push_back(*area);
  };
}

GtkIMContext* stand_in_for(Module& module) {
  auto* im = static_cast<StandIn*>(g_object_new(stand_in_get_type(), nullptr));
  im->module = &module;
  return GTK_IM_CONTEXT(im);
}

using Ranges = std::vector<std::pair<guint, guint>>;

// The underline is a boxed type without getters; it starts with the two
// offsets of WebKit's composition underline, which the test reads there.
std::pair<guint, guint> offsets_of(const WebKitInputMethodUnderline* line) {
  const auto* offsets = reinterpret_cast<const guint*>(line);
  return {offsets[0], offsets[1]};
}

TEST(InputMethod, UnderlineOffsetsReadBack) {
  WebKitInputMethodUnderline* line = webkit_input_method_underline_new(7, 11);
  EXPECT_EQ(offsets_of(line), (std::pair<guint, guint>{7, 11}));
  webkit_input_method_underline_free(line);
}

TEST(InputMethod, PreeditUnderlinesInCharactersInOrder) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::pair<int, int>> clauses;  // bytes
    Ranges want;                               // characters
  } cases[] = {
      // 你好 | 吗: three bytes a character.
      {"two CJK clauses", "你好吗", {{0, 6}, {6, 9}}, {{0, 2}, {2, 3}}},
      {"one clause, then plain CJK text", "你好吗", {{0, 6}}, {{0, 2}}},
      {"Latin then CJK", "ni你好", {{0, 2}, {2, 8}}, {{0, 2}, {2, 4}}},
      {"no underline", "你好吗", {}, {}},
  };
  for (const auto& c : cases) {
    Module module{c.text, c.clauses, {}};
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    GtkIMContext* im = stand_in_for(module);
    attach_input_method(view, im);
    g_object_unref(im);

    gchar* text = nullptr;
    GList* underlines = nullptr;
    guint cursor = 0;
    webkit_input_method_context_get_preedit(webkit_web_view_get_input_method_context(view), &text,
                                            &underlines, &cursor);
    Ranges got;
    for (GList* l = underlines; l; l = l->next)
      got.push_back(offsets_of(static_cast<WebKitInputMethodUnderline*>(l->data)));
    EXPECT_STREQ(text, c.text) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(cursor, static_cast<guint>(g_utf8_strlen(c.text, -1))) << c.name;
    g_list_free_full(underlines,
                     reinterpret_cast<GDestroyNotify>(webkit_input_method_underline_free));
    g_free(text);
    g_object_unref(view);
  }
}

// Where the module is told the caret of a focused text field is, with the view
// placed in its toplevel as `place` says. The page's field sits at 120,80 in
// the view, with nothing around its text.
struct Placement {
  int header_height;  // a bar above the view, as a header bar is
  int margin_start;
  int margin_top;
};

struct CaretSeen {
  GdkRectangle area{};
  GdkRectangle view{};  // the view's box in the toplevel
};

CaretSeen caret_seen(const Placement& place) {
  Module module;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 500, 400);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  if (place.header_height > 0) {
    GtkWidget* header = gtk_drawing_area_new();
    gtk_widget_set_size_request(header, -1, place.header_height);
    gtk_box_pack_start(GTK_BOX(box), header, FALSE, FALSE, 0);
  }
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  GtkIMContext* im = stand_in_for(module);
  attach_input_method(view, im);
  g_object_unref(im);
  gtk_widget_set_margin_start(GTK_WIDGET(view), place.margin_start);
  gtk_widget_set_margin_top(GTK_WIDGET(view), place.margin_top);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);

  bool loaded = false, shown = false;
  g_signal_connect(window, "map-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) -> gboolean {
                     *static_cast<bool*>(p) = true;
                     return FALSE;
                   }),
                   &shown);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                     if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(p) = true;
                   }),
                   &loaded);
  webkit_web_view_load_html(
      view,
      "<!doctype html><body style='margin:0'><input id=f style='position:absolute;left:120px;"
      "top:80px;width:200px;height:24px;border:0;padding:0;margin:0;outline:0;"
      "font:16px/24px monospace'>",
      "about:blank");
  gtk_widget_show_all(window);
  EXPECT_TRUE(spin_until([&] { return loaded && shown; })) << "page shown";
  // Without a window manager the present sets the X focus itself; until the
  // server has the window viewable it refuses, so the present is repeated.
  gtk_widget_grab_focus(GTK_WIDGET(view));
  EXPECT_TRUE(spin_until([&] {
    if (gtk_window_is_active(GTK_WINDOW(window))) return true;
    gtk_window_present(GTK_WINDOW(window));
    return false;
  })) << "window focus";
  webkit_web_view_evaluate_javascript(view, "document.getElementById('f').focus()", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  // The first caret with a height is the field's: WebKit tells a caret again
  // only once it moved, and nothing moves it here.
  auto caret = [&]() -> const GdkRectangle* {
    for (const auto& area : module.cursor_locations)
      if (area.height > 0) return &area;
    return nullptr;
  };
  EXPECT_TRUE(spin_until([&] { return caret() != nullptr; })) << "caret told";

  CaretSeen seen;
  if (caret()) seen.area = *caret();
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(view), window, 0, 0, &x, &y);
  seen.view = {x, y, gtk_widget_get_allocated_width(GTK_WIDGET(view)),
               gtk_widget_get_allocated_height(GTK_WIDGET(view))};
  gtk_widget_destroy(window);
  return seen;
}

TEST(InputMethod, CaretInToplevelCoordinatesOnce) {
  const CaretSeen home = caret_seen({0, 0, 0});
  ASSERT_EQ(home.view.x, 0);
  ASSERT_EQ(home.view.y, 0);
  // At the view's origin the caret is the field's text start.
  EXPECT_GE(home.area.x, 118);
  EXPECT_LE(home.area.x, 124);
  EXPECT_GE(home.area.y, 80);
  EXPECT_LE(home.area.y + home.area.height, 104);
  EXPECT_GT(home.area.height, 0);

  struct Case {
    const char* name;
    Placement place;
  } cases[] = {
      {"below a header bar", {37, 0, 0}},
      {"inside a margin", {0, 23, 11}},
      {"header and margin", {30, 16, 6}},
  };
  for (const auto& c : cases) {
    const CaretSeen seen = caret_seen(c.place);
    const int dx = c.place.margin_start, dy = c.place.header_height + c.place.margin_top;
    EXPECT_EQ(seen.view.x, dx) << c.name;
    EXPECT_EQ(seen.view.y, dy) << c.name;
    // The same caret, moved by the view's place in the toplevel, once.
    EXPECT_EQ(seen.area.x, home.area.x + dx) << c.name;
    EXPECT_EQ(seen.area.y, home.area.y + dy) << c.name;
    EXPECT_EQ(seen.area.width, home.area.width) << c.name;
    EXPECT_EQ(seen.area.height, home.area.height) << c.name;
  }
}

}  // namespace
}  // namespace vorn::shell
