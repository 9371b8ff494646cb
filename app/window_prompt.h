#pragma once
// The page's confirmation prompts (window.confirm), asked by the window itself.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "window.h"

namespace pennaroy::app {

// Handles the web view's script dialog: answers FALSE for anything but a
// confirmation (WebKit's own dialog then shows), TRUE once it has taken it.
gboolean ask_confirmation(GtkWindow* parent, WebKitScriptDialog* dialog,
                          const std::string& page_lang, const WindowOptions& options);

}  // namespace pennaroy::app
