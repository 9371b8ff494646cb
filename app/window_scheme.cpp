/*
 * Answers one request on the window's private scheme: answer_scheme_request picks the status,
 * content type and body, and the body is served as a stream under fixed headers.
 */
#include "window_scheme.h"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

namespace pennaroy::app {

void serve_scheme_request(WebKitURISchemeRequest* request, EmbeddedTable files,
                          const std::optional<std::filesystem::path>& logos_dir) {
  const char* uri_text = webkit_uri_scheme_request_get_uri(request);
  // A null URI is passed on as an empty view.
  const std::string_view uri = uri_text != nullptr ? uri_text : "";
  SchemeResponse answer = answer_scheme_request(uri, files, logos_dir);

  // The GBytes takes the moved body without copying it, and its free function deletes the holder
  // once the last reference to the bytes drops.
  auto* holder = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      holder);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(kContentSecurityPolicy).c_str());
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These calls drop only this function's own references.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace pennaroy::app
