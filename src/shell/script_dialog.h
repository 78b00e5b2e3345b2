#pragma once
// The page's alert and confirm as the program's own dialogs: titled with the
// product's name, worded in the language the page shows, modal for the window
// the shell names. Prompt and the leave-page question stay WebKit's own.
//
// Thread rule: GTK thread only, like every widget call.
#include <functional>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GtkWindow GtkWindow;

namespace vorn::shell {

enum class DialogLanguage { Chinese, English };

// The language of a page's `lang` attribute: English for "en" and its regions,
// else Chinese, the page's own fallback (an empty or unknown `lang` too).
DialogLanguage dialog_language(std::string_view lang);

// Answers the script dialogs of `view`, whose page follows the scripts of
// `content` (the view's own manager, which then reports the page's `lang`).
// `parent` gives the window a dialog is modal for at the time it shows, or
// null. A dialog does not hold the main loop: the page waits for its answer.
void attach_script_dialogs(WebKitWebView* view, WebKitUserContentManager* content,
                           std::function<GtkWindow*()> parent);

}  // namespace vorn::shell
