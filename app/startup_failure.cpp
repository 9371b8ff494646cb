#include "startup_failure.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/startup.h"

namespace pennaroy::app {

namespace {

struct Shown {
  const std::function<void(const std::string&)>* report;
  bool told = false;
};

// The labels of the dialog's message area, in order, a line each.
void collect_label_texts(GtkWidget* widget, gpointer out) {
  auto* texts = static_cast<std::string*>(out);
  if (GTK_IS_LABEL(widget)) {
    if (!gtk_widget_get_visible(widget)) return;
    *texts += gtk_label_get_text(GTK_LABEL(widget));
    *texts += '\n';
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_foreach(GTK_CONTAINER(widget), collect_label_texts, out);
  }
}

gboolean on_mapped(GtkWidget* dialog, GdkEvent*, gpointer data) {
  auto* shown = static_cast<Shown*>(data);
  if (shown->told) return FALSE;
  shown->told = true;
  std::string texts;
  collect_label_texts(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)), &texts);
  (*shown->report)(texts);
  return FALSE;
}

}  // namespace

void show_startup_failure(const std::function<void(const std::string& texts)>& shown) {
  std::optional<std::string> reason = startup_failure_text();
  if (!reason) return;
  // Already initialised by the window (then it only answers yes); no display,
  // no dialog: standard error has the message.
  if (!gtk_init_check(nullptr, nullptr)) return;
  // The window `run` made is still there, hidden, its web view still
  // connected to the shell that `run` has taken down: closed first, so that
  // the dialog's event loop delivers nothing more to it. Destroying one
  // window may destroy others (those it owns), so the list is read again
  // after each: a pointer of an older list may name a window already freed.
  // Only ordinary windows are closed; popups such as tooltip windows belong
  // to the toolkit, which still uses them and ends them itself.
  // Each closed window is held until the end, so that its address is not
  // reused and it is not taken for one still open.
  std::vector<GtkWidget*> closed;
  for (;;) {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* open = nullptr;
    for (GList* w = toplevels; w != nullptr && open == nullptr; w = w->next) {
      auto* window = GTK_WIDGET(w->data);
      if (gtk_window_get_window_type(GTK_WINDOW(window)) == GTK_WINDOW_TOPLEVEL &&
          std::ranges::find(closed, window) == closed.end())
        open = window;
    }
    g_list_free(toplevels);
    if (open == nullptr) break;
    closed.push_back(GTK_WIDGET(g_object_ref(open)));
    gtk_widget_destroy(open);
  }
  for (GtkWidget* window : closed) g_object_unref(window);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", kCouldNotStartText);
  // The reason as standard error carried it, then what a person can do
  // about it where there is advice (a damaged database: where it is and how
  // to get the books back).
  std::string secondary = *reason;
  if (std::optional<std::string> advice = startup_failure_advice()) secondary += "\n\n" + *advice;
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Pennaroy");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  Shown told{&shown};
  if (shown) g_signal_connect(dialog, "map-event", G_CALLBACK(on_mapped), &told);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace pennaroy::app
