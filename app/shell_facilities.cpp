/*
 * Answers the page's shell calls, which arrive as script messages that wait for a reply. handle
 * reads the message as JSON, checks for an object with a string op, and checks the grant with
 * facility_granted. It answers downloadDir and joinPath at once and hands any other granted op to
 * open_dialog. open_dialog answers from the scripted_dialog_ hook when it gives one; otherwise it
 * shows a native GTK file chooser, and on_dialog_response sends the reply once the user answers.
 * Each reply is either {"ok": text or null} from ok_json or what error_answer builds.
 */
#include "shell_facilities.h"

#include <memory>

#include "base/args.h"
#include "base/json_write.h"
#include "facility_logic.h"
#include "host/request.h"
#include "host/startup.h"

namespace pennaroy::app {

namespace {

// null is the answer for a cancelled dialog; json_string quotes and escapes the text.
std::string ok_json(const std::optional<std::string>& text) {
  if (!text) return "{\"ok\":null}";
  return "{\"ok\":" + json_string(*text) + "}";
}

// The reply value is built from JSON text in the same JavaScript context as the message it
// answers.
void reply_in_context(JSCContext* context, WebKitScriptMessageReply* reply,
                      const std::string& json) {
  JSCValue* v = jsc_value_new_from_json(context, json.c_str());
  webkit_script_message_reply_return_value(reply, v);
  g_object_unref(v);
}

// A dialog in flight: keeps the reply until the user answers.
struct PendingDialog {
  JSCContext* context;
  WebKitScriptMessageReply* reply;
  GtkFileChooserNative* dialog;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // The unique_ptr frees the PendingDialog when the callback returns; every response other than
  // accept, such as cancel or closing, replies {"ok":null}.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = name;
      g_free(name);
    }
  }
  reply_in_context(pending->context, pending->reply, ok_json(path));
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  gtk_native_dialog_destroy(dialog);
  g_object_unref(pending->dialog);
}

}  // namespace

void reply_json(JSCValue* message, WebKitScriptMessageReply* reply, const std::string& json) {
  reply_in_context(jsc_value_get_context(message), reply, json);
}

Result<std::string> message_json_text(JSCValue* value) {
  // A missing or undefined value becomes the text "null" rather than an error, so a call without
  // an argument still reaches parsing.
  if (value == nullptr || jsc_value_is_undefined(value)) return std::string("null");
  char* text = jsc_value_to_json(value, 0);
  if (text == nullptr) return fail("the message could not be read as JSON");
  std::string owned(text);
  g_free(text);
  return owned;
}

Result<nlohmann::json> request_from_js(JSCValue* value) {
  PR_ASSIGN(std::string text, message_json_text(value));
  return parse_arguments(text);
}

void ShellFacilities::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto request = request_from_js(value);
  if (!request) {
    reply_json(value, reply, error_answer(request.error()));
    return;
  }
  // Without this shape check, the operator[] lookups below could not be relied on to find an
  // object with a string op.
  if (!request->is_object() || !request->contains("op") || !(*request)["op"].is_string()) {
    reply_json(value, reply,
               error_answer("malformed shell call: expected {op: NAME, args: OBJECT}"));
    return;
  }
  std::string op = (*request)["op"].get<std::string>();
  // A missing or non-object args becomes an empty object, so each op sees absent keys rather than
  // a wrong type.
  nlohmann::json args = request->contains("args") && (*request)["args"].is_object()
                            ? (*request)["args"]
                            : nlohmann::json::object();
  // The grant is checked before any op runs, downloadDir and joinPath included.
  if (!facility_granted(op)) {
    reply_json(value, reply, error_answer("shell facility " + op + " is not allowed"));
    return;
  }
  if (op == "downloadDir") {
    auto dir = resolve_downloads_dir();
    reply_json(value, reply, dir ? ok_json(dir->string()) : error_answer(dir.error()));
    return;
  }
  if (op == "joinPath") {
    // A missing parts entry is passed on as JSON null; join_path_parts decides what that answers.
    auto joined = join_path_parts(args.contains("parts") ? args["parts"] : nlohmann::json());
    reply_json(value, reply, joined ? ok_json(*joined) : error_answer(joined.error()));
    return;
  }
  open_dialog(op, args, value, reply);
}

void ShellFacilities::open_dialog(const std::string& op, const nlohmann::json& args,
                                  JSCValue* value, WebKitScriptMessageReply* reply) {
  // Filters and defaultPath are checked before the scripted hook, so malformed arguments fail the
  // same way with or without it.
  auto filters = read_dialog_filters(args.contains("filters") ? args["filters"] : nlohmann::json());
  if (!filters) {
    reply_json(value, reply, error_answer(filters.error()));
    return;
  }
  std::string default_path;
  if (args.contains("defaultPath")) {
    // A null defaultPath counts as absent; any other non-text type is an error.
    if (!args["defaultPath"].is_string() && !args["defaultPath"].is_null()) {
      reply_json(value, reply, error_answer("defaultPath must be a text"));
      return;
    }
    if (args["defaultPath"].is_string()) default_path = args["defaultPath"].get<std::string>();
  }

  if (scripted_dialog_) {
    ScriptedDialogAnswer scripted = scripted_dialog_(op);
    // Only an answer that holds a value skips the native dialog; an empty one falls through to the
    // chooser.
    if (scripted) {
      reply_json(value, reply, ok_json(*scripted));
      return;
    }
  }

  // Any op other than openFolder or saveFile gets the open-file chooser.
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = "Open File";
  const char* accept = "_Open";
  if (op == "openFolder") {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    title = "Select Folder";
    accept = "_Select";
  } else if (op == "saveFile") {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
    title = "Save File";
    accept = "_Save";
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, parent_, action, accept, "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Filters are not added for folder selection, even when given.
  if (op != "openFolder") {
    for (const auto& f : *filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& pattern : f.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
  }
  if (op == "saveFile") {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // split_save_default supplies the starting folder and name; an empty part leaves the chooser's
    // own default.
    SaveDefault d = split_save_default(default_path);
    if (!d.folder.empty()) gtk_file_chooser_set_current_folder(chooser, d.folder.c_str());
    if (!d.name.empty()) gtk_file_chooser_set_current_name(chooser, d.name.c_str());
  }

  // References are taken because the reply is sent only later, from the response signal, after
  // this call has returned.
  auto* pending = new PendingDialog{JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                    webkit_script_message_reply_ref(reply), dialog};
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace pennaroy::app
