#include "shell/script_dialog.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "app/app_info.h"
#include "app/web_config.h"
#include "util/ascii.h"

namespace vorn::shell {
namespace {

// The page sets its `lang` from the language the user chose; the dialogs follow
// it from the page's first parse on, without asking the page while it waits.
constexpr const char* kLanguageScript = R"JS((() => {
  const root = document.documentElement;
  const report = () => window.webkit.messageHandlers.vornLanguage.postMessage(root.lang || "");
  report();
  new MutationObserver(report).observe(root, {attributes: true, attributeFilter: ["lang"]});
})();)JS";

struct Texts {
  const char* title;
  const char* ok;
  const char* cancel;
};

Texts texts_for(DialogLanguage language) {
  if (language == DialogLanguage::English) return {app::kEnglishProductTitle, "OK", "Cancel"};
  return {app::kProductTitle, "确定", "取消"};
}

// The page's focused element is focused again, so that a screen reader hears a
// focus event there: the view's own accessible (a nameless filler) takes the
// accessible focus when its window comes back, and an element that kept the
// page's focus tells nothing. The page's dialogs are asked from a press on a
// button; a field that had the focus sees itself left and entered again.
constexpr const char* kRefocusScript = R"JS((() => {
  const el = document.activeElement;
  if (!(el instanceof HTMLElement) || el === document.body) return;
  el.blur();
  el.focus({preventScroll: true});
})();)JS";

// One view's dialogs, held by its content manager: the view holds the manager,
// so this outlives the view.
struct Dialogs {
  WebKitWebView* view = nullptr;  // weak: null once the view is gone
  std::function<GtkWindow*()> parent;
  DialogLanguage language = DialogLanguage::Chinese;
  // A dialog closed and the page's element is still to be focused again: done
  // once the view's accessible has told its own focus.
  bool refocus = false;
  AtkObject* accessible = nullptr;  // weak: the view's, whose focus this follows
};

void refocus_page(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(view, kRefocusScript, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// The view's accessible reports the focus from inside its state-change signal,
// whose emission hooks (the accessibility bridge's) have sent the event by the
// time a handler runs. The page's element is focused only then: its event comes
// from the web process, on a bus connection of its own, and sent any earlier it
// can reach a screen reader before the filler's and be overridden by it.
void on_view_accessible_state(AtkObject*, const char* state, gboolean on, gpointer data) {
  auto* dialogs = static_cast<Dialogs*>(data);
  if (!on || g_strcmp0(state, "focused") != 0 || !dialogs->refocus || !dialogs->view) return;
  dialogs->refocus = false;
  refocus_page(dialogs->view);
}

// Focus goes back to the view, and in it to the page's element once the view's
// accessible has taken the focus: at once when it came with the grab (the
// view's window has the focus), else when the window manager gives the window
// back a moment later. A view that already had the focus tells nothing new.
void give_focus_back(Dialogs* dialogs) {
  if (!dialogs->view) return;
  GtkWidget* view = GTK_WIDGET(dialogs->view);
  dialogs->refocus = true;
  gtk_widget_grab_focus(view);
  if (dialogs->refocus && gtk_widget_has_focus(view)) {
    dialogs->refocus = false;
    refocus_page(dialogs->view);
  }
}

// One open dialog's answer: its script dialog and the view's dialogs, whose
// content manager it holds (a dialog modal for the main window can outlive a
// second window's view).
struct Question {
  WebKitScriptDialog* script;
  Dialogs* dialogs;
  WebKitUserContentManager* content;
};

void free_dialogs(gpointer data) {
  auto* dialogs = static_cast<Dialogs*>(data);
  if (dialogs->accessible) {
    g_signal_handlers_disconnect_by_data(dialogs->accessible, dialogs);
    g_object_remove_weak_pointer(G_OBJECT(dialogs->accessible),
                                 reinterpret_cast<gpointer*>(&dialogs->accessible));
  }
  if (dialogs->view)
    g_object_remove_weak_pointer(G_OBJECT(dialogs->view),
                                 reinterpret_cast<gpointer*>(&dialogs->view));
  delete dialogs;
}

void on_language(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* dialogs = static_cast<Dialogs*>(data);
  const char* uri = dialogs->view ? webkit_web_view_get_uri(dialogs->view) : nullptr;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!uri || !app::is_own_page_uri(uri) || !jsc_value_is_string(value)) return;
  char* lang = jsc_value_to_string(value);
  dialogs->language = dialog_language(lang ? lang : "");
  g_free(lang);
}

// Escape and the window's close answer a confirm with "no", as Cancel does.
void on_response(GtkDialog* dialog, int response, gpointer data) {
  auto* question = static_cast<Question*>(data);
  WebKitScriptDialog* script = question->script;
  if (webkit_script_dialog_get_dialog_type(script) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(script, response == GTK_RESPONSE_OK);
  webkit_script_dialog_close(script);
  Dialogs* dialogs = question->dialogs;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  give_focus_back(dialogs);
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script, gpointer data) {
  auto* dialogs = static_cast<Dialogs*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script);
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  if (!confirm && type != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
  const Texts texts = texts_for(dialogs->language);
  GtkWindow* parent = dialogs->parent ? dialogs->parent() : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(script));
  gtk_window_set_title(GTK_WINDOW(dialog), texts.title);
  // Read out as the program's window, not by GTK's name for its kind ("Question").
  atk_object_set_name(gtk_widget_get_accessible(dialog), texts.title);
  if (confirm) gtk_dialog_add_button(GTK_DIALOG(dialog), texts.cancel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.ok, GTK_RESPONSE_OK);
  // The page's confirms ask before deleting: an Enter pressed a moment too late
  // must not answer "yes", so Cancel is the default and has the focus (yes is
  // Tab, then Enter, or a click). An alert's one button is its default.
  const int preferred = confirm ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK;
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), preferred);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), preferred));
  // The page waits until the question is closed; shown without a nested loop,
  // the main loop goes on meanwhile. The handler's reference goes with the
  // dialog, and WebKit closes a question unanswered when its last reference
  // goes (a dialog taken along by its parent).
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_response),
      new Question{webkit_script_dialog_ref(script), dialogs,
                   WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))},
      [](gpointer p, GClosure*) {
        auto* question = static_cast<Question*>(p);
        webkit_script_dialog_unref(question->script);
        g_object_unref(question->content);
        delete question;
      },
      static_cast<GConnectFlags>(0));
  gtk_widget_show(dialog);
  return TRUE;
}

}  // namespace

DialogLanguage dialog_language(std::string_view lang) {
  const std::string lower = util::ascii_lower(lang);
  const bool english = lower == "en" || lower.starts_with("en-") || lower.starts_with("en_");
  return english ? DialogLanguage::English : DialogLanguage::Chinese;
}

void attach_script_dialogs(WebKitWebView* view, WebKitUserContentManager* content,
                           std::function<GtkWindow*()> parent) {
  auto* dialogs = new Dialogs{view, std::move(parent)};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&dialogs->view));
  g_object_set_data_full(G_OBJECT(content), "vorn-script-dialogs", dialogs, free_dialogs);

  WebKitUserScript* script =
      webkit_user_script_new(kLanguageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::vornLanguage", G_CALLBACK(on_language),
                   dialogs);
  webkit_user_content_manager_register_script_message_handler(content, "vornLanguage");
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), dialogs);
  dialogs->accessible = gtk_widget_get_accessible(GTK_WIDGET(view));
  g_object_add_weak_pointer(G_OBJECT(dialogs->accessible),
                            reinterpret_cast<gpointer*>(&dialogs->accessible));
  g_signal_connect(dialogs->accessible, "state-change", G_CALLBACK(on_view_accessible_state),
                   dialogs);
}

}  // namespace vorn::shell
