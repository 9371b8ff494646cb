#pragma once
// The window's facilities for its page, on their own message handler:
// native file choosers, the downloads folder and path joining.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "window.h"

namespace pennaroy::app {

// Replies to a script message with the JS value of `json` ({ok: ..} or {error: ..}).
void reply_json(JSCValue* message, WebKitScriptMessageReply* reply, const std::string& json);
// The message's value as JSON text ("null" for no value).
Result<std::string> message_json_text(JSCValue* value);
// The message's value as JSON.
Result<nlohmann::json> request_from_js(JSCValue* value);

class ShellFacilities {
 public:
  ShellFacilities(GtkWindow* parent,
                  std::function<ScriptedDialogAnswer(const std::string&)> scripted_dialog)
      : parent_(parent), scripted_dialog_(std::move(scripted_dialog)) {}

  // Handles one {op, args} message; the reply may come later (dialogs).
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);

 private:
  void open_dialog(const std::string& op, const nlohmann::json& args, JSCValue* value,
                   WebKitScriptMessageReply* reply);

  GtkWindow* parent_;
  std::function<ScriptedDialogAnswer(const std::string&)> scripted_dialog_;
};

}  // namespace pennaroy::app
