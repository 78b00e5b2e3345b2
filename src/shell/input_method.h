#pragma once
// The web views' input-method context.
//
// WebKitGTK's own context hands GTK the web view's GdkWindow as the client
// window. That window is a client-side child of the toplevel; the XIM module
// (GTK's default for zh, ja, ko and th locales, and whatever GTK_IM_MODULE=xim
// or an XIM server chooses) asks for its X window id, which turns it into a
// native X subwindow, and WebKitGTK draws nothing more into a native child
// until the window is resized. The context made here wraps the same
// GtkIMMulticontext — so the module the user configured (ibus, fcitx, uim, an
// XIM server through XMODIFIERS, or none) still composes the text — but gives
// it the toplevel's own window, which is native already, and places the cursor
// area in that window's coordinates.
//
// Thread rule: GTK thread only, like every widget call.
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkIMContext GtkIMContext;

namespace vorn::shell {

// Installs the context on `view`. The client window follows the view's
// realize and unrealize; call it once per view, before or after the view is
// put into its window.
void attach_input_method(WebKitWebView* view);

// The same with `im` composing in place of the context GTK picks for the user
// (a stand-in module of a test); the view's context takes a reference of its own.
void attach_input_method(WebKitWebView* view, GtkIMContext* im);

}  // namespace vorn::shell
