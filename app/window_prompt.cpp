#include "window_prompt.h"

#include <functional>

#include "facility_logic.h"

namespace pennaroy::app {

// The page's confirmation prompts (window.confirm) are asked by the window
// itself: WebKit's own shows the page's address as its title and English
// buttons whatever the page's language, with OK as the default. Here the
// title is the program's, the buttons speak the page's language, and Cancel
// is the default on every prompt. The page's other script dialogs (it uses
// none) keep WebKit's.
gboolean ask_confirmation(GtkWindow* parent, WebKitScriptDialog* dialog,
                          const std::string& page_lang, const WindowOptions& options) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const PromptLabels labels = prompt_labels(page_lang);
  const char* message = webkit_script_dialog_get_message(dialog);
  PromptRequest prompt{labels.title, message != nullptr ? message : "", labels.cancel, labels.ok};

  // Answered later: the dialog stays with us until it is closed.
  webkit_script_dialog_ref(dialog);
  auto answer = [dialog](bool ok) {
    webkit_script_dialog_confirm_set_confirmed(dialog, ok ? TRUE : FALSE);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  };
  if (options.prompt_stand_in && options.prompt_stand_in(prompt, answer)) return TRUE;

  GtkWidget* box = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", prompt.message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), prompt.title.c_str());
  GtkWidget* cancel =
      gtk_dialog_add_button(GTK_DIALOG(box), prompt.cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), prompt.ok.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  auto* pending = new std::function<void(bool)>(std::move(answer));
  // Escape and closing the dialog's window count as Cancel.
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* reply = static_cast<std::function<void(bool)>*>(data);
                     (*reply)(response == GTK_RESPONSE_OK);
                     delete reply;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   pending);
  gtk_widget_show_all(box);
  gtk_widget_grab_focus(cancel);
  return TRUE;
}

}  // namespace pennaroy::app
