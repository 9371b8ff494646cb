#include "window_bridge.h"

#include <cstdio>
#include <string_view>

#include "answer_handoff.h"

namespace pennaroy::app {

namespace {

// The answer's bytes as a GVariant string without a copy: the variant owns
// the text (and its closing NUL, which a serialised string includes) until
// the engine has taken its own copy.
GVariant* string_variant_taking(std::string text) {
  auto* holder = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      holder->c_str(), holder->size() + 1, [](gpointer p) { delete static_cast<std::string*>(p); },
      holder);
  // Trusted: ascii_json wrote it, so it is valid UTF-8 with no NUL inside,
  // and the variant need not scan 50 MB to find that out.
  GVariant* value = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return value;
}

void on_answer_given(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) {
    // The page was gone or reloaded meanwhile: its reply, if any, waits in
    // vain and says the answer could not be read.
    std::fprintf(stderr, "pennaroy: an answer could not be handed to the page: %s\n",
                 error->message);
    g_error_free(error);
  }
}

}  // namespace

void hand_answer_to_page(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply,
                         std::string answer, std::size_t apart_above) {
  if (answer.size() > apart_above) {
    const std::string key = new_answer_key();
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "key", g_variant_new_string(key.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "text", string_variant_taking(std::move(answer)));
    const std::string_view body = kGiveAnswerBody;
    webkit_web_view_call_async_javascript_function(
        view, body.data(), static_cast<gssize>(body.size()), g_variant_builder_end(&arguments),
        nullptr, nullptr, nullptr, &on_answer_given, nullptr);
    answer = answer_in_reply(key);
  }
  JSCValue* text = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
  webkit_script_message_reply_return_value(reply, text);
  g_object_unref(text);
}

}  // namespace pennaroy::app
