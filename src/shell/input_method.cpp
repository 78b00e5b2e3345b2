#include "shell/input_method.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

struct VornImContext {
  WebKitInputMethodContext parent;
  GtkIMContext* im;  // a GtkIMMulticontext: the module GTK chose for the user
  GtkWidget* view;   // not owned: the view owns this context
  // What the page said around the caret, handed to the module when it asks.
  std::string surrounding;
  guint surrounding_cursor;
};

struct VornImContextClass {
  WebKitInputMethodContextClass parent_class;
};

G_DEFINE_TYPE(VornImContext, vorn_im_context, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

VornImContext* self_of(WebKitInputMethodContext* context) {
  return G_TYPE_CHECK_INSTANCE_CAST(context, vorn_im_context_get_type(), VornImContext);
}

GtkInputPurpose gtk_purpose(WebKitInputPurpose purpose) {
  switch (purpose) {
    case WEBKIT_INPUT_PURPOSE_DIGITS:
      return GTK_INPUT_PURPOSE_DIGITS;
    case WEBKIT_INPUT_PURPOSE_NUMBER:
      return GTK_INPUT_PURPOSE_NUMBER;
    case WEBKIT_INPUT_PURPOSE_PHONE:
      return GTK_INPUT_PURPOSE_PHONE;
    case WEBKIT_INPUT_PURPOSE_URL:
      return GTK_INPUT_PURPOSE_URL;
    case WEBKIT_INPUT_PURPOSE_EMAIL:
      return GTK_INPUT_PURPOSE_EMAIL;
    case WEBKIT_INPUT_PURPOSE_PASSWORD:
      // An input method turns composing off for a password (the lobby password).
      return GTK_INPUT_PURPOSE_PASSWORD;
    case WEBKIT_INPUT_PURPOSE_FREE_FORM:
    default:
      return GTK_INPUT_PURPOSE_FREE_FORM;
  }
}

GtkInputHints gtk_hints(WebKitInputHints hints) {
  unsigned out = (hints & WEBKIT_INPUT_HINT_SPELLCHECK) ? GTK_INPUT_HINT_SPELLCHECK
                                                        : GTK_INPUT_HINT_NO_SPELLCHECK;
  constexpr std::pair<unsigned, unsigned> kSame[] = {
      {WEBKIT_INPUT_HINT_LOWERCASE, GTK_INPUT_HINT_LOWERCASE},
      {WEBKIT_INPUT_HINT_UPPERCASE_CHARS, GTK_INPUT_HINT_UPPERCASE_CHARS},
      {WEBKIT_INPUT_HINT_UPPERCASE_WORDS, GTK_INPUT_HINT_UPPERCASE_WORDS},
      {WEBKIT_INPUT_HINT_UPPERCASE_SENTENCES, GTK_INPUT_HINT_UPPERCASE_SENTENCES},
      {WEBKIT_INPUT_HINT_INHIBIT_OSK, GTK_INPUT_HINT_INHIBIT_OSK},
  };
  for (auto [web, gtk] : kSame)
    if (hints & web) out |= gtk;
  return static_cast<GtkInputHints>(out);
}

void on_purpose(VornImContext* self) {
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT(self);
  g_object_set(self->im, "input-purpose",
               gtk_purpose(webkit_input_method_context_get_input_purpose(context)), nullptr);
}

void on_hints(VornImContext* self) {
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT(self);
  g_object_set(self->im, "input-hints",
               gtk_hints(webkit_input_method_context_get_input_hints(context)), nullptr);
}

// The module's signals become the page context's.
void on_preedit_start(VornImContext* self) {
  g_signal_emit_by_name(self, "preedit-started");
}
void on_preedit_changed(VornImContext* self) {
  g_signal_emit_by_name(self, "preedit-changed");
}
void on_preedit_end(VornImContext* self) {
  g_signal_emit_by_name(self, "preedit-finished");
}
void on_commit(VornImContext* self, const char* text) {
  g_signal_emit_by_name(self, "committed", text);
}
gboolean on_delete_surrounding(VornImContext* self, int offset, int n_chars) {
  if (n_chars < 0) return FALSE;
  g_signal_emit_by_name(self, "delete-surrounding", offset, static_cast<guint>(n_chars));
  return TRUE;
}
gboolean on_retrieve_surrounding(VornImContext* self) {
  gtk_im_context_set_surrounding(self->im, self->surrounding.data(),
                                 static_cast<int>(self->surrounding.size()),
                                 static_cast<int>(self->surrounding_cursor));
  return TRUE;
}

// The toplevel's GdkWindow is a native X window from its realize on: the
// module may ask for its id without changing the window tree.
void on_view_realize(GtkWidget* view, VornImContext* self) {
  GtkWidget* top = gtk_widget_get_toplevel(view);
  GdkWindow* window = gtk_widget_is_toplevel(top) ? gtk_widget_get_window(top) : nullptr;
  gtk_im_context_set_client_window(self->im, window);
}

void on_view_unrealize(GtkWidget*, VornImContext* self) {
  gtk_im_context_set_client_window(self->im, nullptr);
}

void set_enable_preedit(WebKitInputMethodContext* context, gboolean enabled) {
  gtk_im_context_set_use_preedit(self_of(context)->im, enabled);
}

// Pango gives each run of the pre-edit's attributes in bytes, the last run ending
// past the text; WebKit takes the underlines in characters, in the text's order
// (a clause of three CJK characters is nine bytes).
GList* underlines_of(const char* text, PangoAttrList* attrs) {
  const int length = text ? static_cast<int>(std::strlen(text)) : 0;
  auto offset = [&](int byte) {
    return static_cast<guint>(g_utf8_pointer_to_offset(text, text + std::clamp(byte, 0, length)));
  };
  GList* out = nullptr;
  PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
  do {
    if (!pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE)) continue;
    int start = 0, end = 0;
    pango_attr_iterator_range(it, &start, &end);
    if (offset(start) >= offset(end)) continue;
    auto* line = webkit_input_method_underline_new(offset(start), offset(end));
    if (auto* colour = pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE_COLOR)) {
      const PangoColor& c = reinterpret_cast<PangoAttrColor*>(colour)->color;
      GdkRGBA rgba{c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1.0};
      webkit_input_method_underline_set_color(line, &rgba);
    }
    out = g_list_prepend(out, line);
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return g_list_reverse(out);
}

void get_preedit(WebKitInputMethodContext* context, gchar** text, GList** underlines,
                 guint* cursor_offset) {
  PangoAttrList* attrs = nullptr;
  int cursor = 0;
  gchar* preedit = nullptr;
  gtk_im_context_get_preedit_string(self_of(context)->im, &preedit, underlines ? &attrs : nullptr,
                                    &cursor);
  if (underlines) *underlines = attrs ? underlines_of(preedit, attrs) : nullptr;
  if (attrs) pango_attr_list_unref(attrs);
  if (text)
    *text = preedit;
  else
    g_free(preedit);
  // GTK gives the cursor in characters already.
  if (cursor_offset) *cursor_offset = static_cast<guint>(std::max(0, cursor));
}

gboolean filter_key_event(WebKitInputMethodContext* context, GdkEventKey* event) {
  return gtk_im_context_filter_keypress(self_of(context)->im, event);
}

void notify_focus_in(WebKitInputMethodContext* context) {
  gtk_im_context_focus_in(self_of(context)->im);
}

void notify_focus_out(WebKitInputMethodContext* context) {
  gtk_im_context_focus_out(self_of(context)->im);
}

// WebKit hands the caret over with the view's allocation added, in the
// coordinates of the view's parent window; the module places its candidate
// window in the client window's, the toplevel's. Back in the view's own
// coordinates, the caret is translated to the toplevel's once, whatever
// containers hold the view.
void notify_cursor_area(WebKitInputMethodContext* context, int x, int y, int width, int height) {
  VornImContext* self = self_of(context);
  GdkRectangle area{x, y, width, height};
  GtkWidget* top = self->view ? gtk_widget_get_toplevel(self->view) : nullptr;
  if (top && top != self->view) {
    GtkAllocation view{};
    gtk_widget_get_allocation(self->view, &view);
    gtk_widget_translate_coordinates(self->view, top, x - view.x, y - view.y, &area.x, &area.y);
  }
  gtk_im_context_set_cursor_location(self->im, &area);
}

void notify_surrounding(WebKitInputMethodContext* context, const gchar* text, guint length,
                        guint cursor_index, guint) {
  VornImContext* self = self_of(context);
  self->surrounding.assign(text ? text : "", text ? length : 0);
  self->surrounding_cursor = cursor_index;
}

void reset(WebKitInputMethodContext* context) {
  gtk_im_context_reset(self_of(context)->im);
}

void vorn_im_context_init(VornImContext* self) {
  new (&self->surrounding) std::string();
  self->surrounding_cursor = 0;
  self->view = nullptr;
  self->im = nullptr;
  g_signal_connect(self, "notify::input-purpose",
                   G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) {
                     on_purpose(reinterpret_cast<VornImContext*>(o));
                   }),
                   nullptr);
  g_signal_connect(self, "notify::input-hints", G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) {
                     on_hints(reinterpret_cast<VornImContext*>(o));
                   }),
                   nullptr);
}

// `im` composes for the context from now on; the context holds it.
void use_module(VornImContext* self, GtkIMContext* im) {
  self->im = im;
  g_signal_connect_swapped(im, "preedit-start", G_CALLBACK(on_preedit_start), self);
  g_signal_connect_swapped(im, "preedit-changed", G_CALLBACK(on_preedit_changed), self);
  g_signal_connect_swapped(im, "preedit-end", G_CALLBACK(on_preedit_end), self);
  g_signal_connect_swapped(im, "commit", G_CALLBACK(on_commit), self);
  g_signal_connect_swapped(im, "retrieve-surrounding", G_CALLBACK(on_retrieve_surrounding), self);
  g_signal_connect_swapped(im, "delete-surrounding", G_CALLBACK(on_delete_surrounding), self);
  // Spell checking starts off, as the page context's hints say.
  on_hints(self);
}

void vorn_im_context_finalize(GObject* object) {
  auto* self = reinterpret_cast<VornImContext*>(object);
  // The module's handlers point here: they go with the module's context.
  if (self->im) {
    g_signal_handlers_disconnect_by_data(self->im, self);
    g_object_unref(self->im);
  }
  self->surrounding.~basic_string();
  G_OBJECT_CLASS(vorn_im_context_parent_class)->finalize(object);
}

void vorn_im_context_class_init(VornImContextClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = vorn_im_context_finalize;
  auto* im = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
  im->set_enable_preedit = set_enable_preedit;
  im->get_preedit = get_preedit;
  im->filter_key_event = filter_key_event;
  im->notify_focus_in = notify_focus_in;
  im->notify_focus_out = notify_focus_out;
  im->notify_cursor_area = notify_cursor_area;
  im->notify_surrounding = notify_surrounding;
  im->reset = reset;
}

}  // namespace

namespace vorn::shell {

void attach_input_method(WebKitWebView* view) {
  GtkIMContext* im = gtk_im_multicontext_new();
  attach_input_method(view, im);
  g_object_unref(im);
}

void attach_input_method(WebKitWebView* view, GtkIMContext* im) {
  auto* self = static_cast<VornImContext*>(g_object_new(vorn_im_context_get_type(), nullptr));
  use_module(self, GTK_IM_CONTEXT(g_object_ref(im)));
  GtkWidget* widget = GTK_WIDGET(view);
  self->view = widget;
  // Connected to the context, the handlers end with it.
  g_signal_connect_object(widget, "realize", G_CALLBACK(on_view_realize), self, G_CONNECT_AFTER);
  g_signal_connect_object(widget, "unrealize", G_CALLBACK(on_view_unrealize), self,
                          static_cast<GConnectFlags>(0));
  if (gtk_widget_get_realized(widget)) on_view_realize(widget, self);
  webkit_web_view_set_input_method_context(view, WEBKIT_INPUT_METHOD_CONTEXT(self));
  g_object_unref(self);  // the view holds it now
}

}  // namespace vorn::shell
