// The page's alert and confirm inside a real web view: the dialog the shell
// shows for them (title, buttons, parent) and the answer the page gets back.
#include "shell/script_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "main_loop.h"

namespace vorn::shell {
namespace {

GtkWidget* message_dialog() {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = tops; l && !found; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

// The labels of the dialog's buttons, "no" before "yes".
std::vector<std::string> button_labels(GtkWidget* dialog) {
  std::vector<std::string> out;
  for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK})
    if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response))
      out.emplace_back(gtk_button_get_label(GTK_BUTTON(b)));
  return out;
}

// A button's label; "" for no widget or another kind.
std::string label_of(GtkWidget* widget) {
  const char* label = GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
  return label ? label : "";
}

// A script's value as text, once the page has answered; "" for none.
struct ScriptResult {
  bool done = false;
  std::string text;
};

// Starts `script` in `view`'s page; `result` is filled when the main loop has
// run until the page answered (a script that opens a dialog answers once the
// dialog is closed).
void start_script(WebKitWebView* view, const char* script, ScriptResult& result) {
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer p) {
        auto* r = static_cast<ScriptResult*>(p);
        if (JSCValue* v =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr)) {
          char* text = jsc_value_to_string(v);
          r->text = text;
          g_free(text);
          g_object_unref(v);
        }
        r->done = true;
      },
      &result);
}

// The value of `script` in `view`'s page as text, after the main loop ran
// until it came; "" for none.
std::string page_text(WebKitWebView* view, const char* script) {
  ScriptResult result;
  start_script(view, script, result);
  spin_until([&] { return result.done; });
  return result.text;
}

TEST(ScriptDialog, LanguageOfThePage) {
  struct Case {
    const char* lang;
    DialogLanguage want;
  } cases[] = {
      {"en", DialogLanguage::English},    {"EN-gb", DialogLanguage::English},
      {"zh-CN", DialogLanguage::Chinese}, {"", DialogLanguage::Chinese},
      {"eng", DialogLanguage::Chinese},   {"fr", DialogLanguage::Chinese},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog_language(c.lang), c.want) << c.lang;
}

TEST(ScriptDialog, ShownInThePagesLanguageAndAnswered) {
  struct Case {
    const char* name;
    const char* lang;
    const char* call;  // the page's script; its value is what the page got
    int response;      // 0: the main window goes, taking the dialog along
    const char* title;
    std::vector<std::string> buttons;
    const char* answer;
    // The label of the button that is the default and has the focus: Enter
    // presses it.
    const char* preferred;
  } cases[] = {
      {"confirm, yes",
       "zh-CN",
       "String(confirm('清理吗？'))",
       GTK_RESPONSE_OK,
       "沃恩助手",
       {"取消", "确定"},
       "true",
       "取消"},
      {"confirm, no",
       "en",
       "String(confirm('Clear?'))",
       GTK_RESPONSE_CANCEL,
       "VORN",
       {"Cancel", "OK"},
       "false",
       "Cancel"},
      {"confirm, closed",
       "en",
       "String(confirm('Clear?'))",
       GTK_RESPONSE_DELETE_EVENT,
       "VORN",
       {"Cancel", "OK"},
       "false",
       "Cancel"},
      {"alert",
       "en-GB",
       "String(alert('Saved.'))",
       GTK_RESPONSE_OK,
       "VORN",
       {"OK"},
       "undefined",
       "OK"},
      {"no language",
       "",
       "String(confirm('x'))",
       GTK_RESPONSE_OK,
       "沃恩助手",
       {"取消", "确定"},
       "true",
       "取消"},
      {"parent gone",
       "zh-CN",
       "String(confirm('x'))",
       0,
       "沃恩助手",
       {"取消", "确定"},
       "false",
       "取消"},
  };
  for (const auto& c : cases) {
    GtkWidget* main = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr)));
    attach_script_dialogs(view, content, [main] { return GTK_WINDOW(main); });
    bool loaded = false;
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                       if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(p) = true;
                     }),
                     &loaded);
    const std::string page = std::string("<!doctype html><html lang='") + c.lang + "'><body>";
    webkit_web_view_load_html(view, page.c_str(), "vorn://localhost/index.html");
    ASSERT_TRUE(spin_until([&] { return loaded; })) << c.name;

    ScriptResult result;
    start_script(view, c.call, result);
    ASSERT_TRUE(spin_until([] { return message_dialog() != nullptr; })) << c.name;
    GtkWidget* dialog = message_dialog();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), c.title) << c.name;
    // A screen reader says the dialog's accessible name, not GTK's name for its kind.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(dialog)), c.title)
        << c.name << ": the accessible name";
    EXPECT_EQ(button_labels(dialog), c.buttons) << c.name;
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(main)) << c.name;
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog))) << c.name;
    EXPECT_EQ(label_of(gtk_window_get_default_widget(GTK_WINDOW(dialog))), c.preferred)
        << c.name << ": the default button";
    EXPECT_EQ(label_of(gtk_window_get_focus(GTK_WINDOW(dialog))), c.preferred)
        << c.name << ": the focused widget";
    if (c.response)
      gtk_dialog_response(GTK_DIALOG(dialog), c.response);
    else
      gtk_widget_destroy(std::exchange(main, nullptr));
    ASSERT_TRUE(spin_until([&] { return result.done; })) << c.name;
    EXPECT_EQ(result.text, c.answer) << c.name;
    EXPECT_EQ(message_dialog(), nullptr) << c.name;

    g_object_unref(view);
    g_object_unref(content);
    if (main) gtk_widget_destroy(main);
  }
}

// The order a screen reader hears after a confirm closes: the view's own
// accessible (a nameless filler) takes the focus when its window comes back,
// and the page's button must come after it, never before. Each focus of the
// view's accessible writes a mark into the page the moment the accessibility
// bridge sends it; the page's scripts run in the order they were asked for, so
// the page's list holds the two in the order they went out.
TEST(ScriptDialog, PageElementFocusedAfterTheViewsAccessible) {
  GtkWidget* main = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(main), GTK_WIDGET(view));
  attach_script_dialogs(view, content, [main] { return GTK_WINDOW(main); });
  gtk_widget_show_all(main);
  gtk_window_present(GTK_WINDOW(main));
  gtk_widget_grab_focus(GTK_WIDGET(view));

  bool loaded = false;
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                     if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(p) = true;
                   }),
                   &loaded);
  webkit_web_view_load_html(view,
                            "<!doctype html><html lang='en'><body><button id=b>Clear</button>"
                            "<script>window.heard = [];"
                            "b.addEventListener('focus', () => heard.push('page'));</script>",
                            "vorn://localhost/index.html");
  ASSERT_TRUE(spin_until([&] { return loaded; }));
  ASSERT_TRUE(spin_until([&] { return gtk_widget_has_focus(GTK_WIDGET(view)); }))
      << "the test's window did not get the focus";
  EXPECT_EQ(page_text(view, "b.focus(); heard.length = 0; String(document.activeElement === b)"),
            "true");

  struct Marks {
    AtkObject* view;
    WebKitWebView* web;
  } marks{gtk_widget_get_accessible(GTK_WIDGET(view)), view};
  const guint signal = g_signal_lookup("state-change", ATK_TYPE_OBJECT);
  const gulong hook = g_signal_add_emission_hook(
      signal, 0,
      +[](GSignalInvocationHint*, guint, const GValue* values, gpointer p) -> gboolean {
        auto* m = static_cast<Marks*>(p);
        if (g_value_get_object(&values[0]) == m->view &&
            g_strcmp0(g_value_get_string(&values[1]), "focused") == 0 &&
            g_value_get_boolean(&values[2]))
          webkit_web_view_evaluate_javascript(m->web, "heard.push('view')", -1, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
        return TRUE;
      },
      &marks, nullptr);

  webkit_web_view_evaluate_javascript(view, "confirm('Clear?')", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  ASSERT_TRUE(spin_until([] { return message_dialog() != nullptr; }));
  GtkWidget* dialog = message_dialog();
  gtk_window_present(GTK_WINDOW(dialog));
  spin_until([&] { return gtk_window_is_active(GTK_WINDOW(dialog)); });
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // A desktop's window manager gives the window back once its dialog is gone.
  gtk_window_present(GTK_WINDOW(main));
  ASSERT_TRUE(spin_until([&] {
    return page_text(view, "String(heard.includes('view') && heard.at(-1) === 'page')") == "true";
  })) << "heard: "
      << page_text(view, "heard.join()");
  // Nothing of the view's own comes after the page's button.
  EXPECT_EQ(page_text(view, "heard.slice(heard.lastIndexOf('view')).join()"), "view,page");

  g_signal_remove_emission_hook(signal, hook);
  gtk_widget_destroy(main);
  g_object_unref(content);
}

}  // namespace
}  // namespace vorn::shell
