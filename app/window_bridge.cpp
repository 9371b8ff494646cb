#include "window_bridge.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "answer_handoff.h"
#include "page_message.h"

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

void on_answer_called(GObject* view, GAsyncResult* result, gpointer) {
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

// The slower road, for when the page extension is not there to map the
// answer: the text as the string argument of a call on the page's drop. The
// engine converts it on this (the window's main) thread at some 40 MB/s.
void give_by_call(WebKitWebView* view, const std::string& key, std::string text) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "key", g_variant_new_string(key.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "text", string_variant_taking(std::move(text)));
  const std::string_view body = kGiveAnswerBody;
  webkit_web_view_call_async_javascript_function(
      view, body.data(), static_cast<gssize>(body.size()), g_variant_builder_end(&arguments),
      nullptr, nullptr, nullptr, &on_answer_called, nullptr);
}

// A memory file holding `text`, sealed so that it can no longer change size
// or content (the page's process maps it as it is), or -1.
int sealed_memory_file(std::string_view text) {
  const int fd = memfd_create("pennaroy-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  // Every page at once, before the copy: taken one by one as the copy
  // reaches them, they cost several times as much.
  if (fallocate(fd, 0, 0, static_cast<off_t>(text.size() + 1)) != 0) {
    close(fd);
    return -1;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  if (write(fd, "", 1) != 1) {  // the closing NUL the extension's reader wants
    close(fd);
    return -1;
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The text back from a memory file, for the slower road.
std::optional<std::string> read_memory_file(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  if (info.st_size < 1) return std::nullopt;
  std::string text(static_cast<std::size_t>(info.st_size) - 1, '\0');  // less its closing NUL
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return text;
}

// One answer on its way through the page extension: kept as its memory file
// (not as a string) until the extension says whether the page took it.
struct MappedAnswer {
  std::string key;
  int fd;
  ~MappedAnswer() { close(fd); }
};

void on_mapped_answer_replied(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<MappedAnswer> answer(static_cast<MappedAnswer*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool given =
      reply != nullptr && g_strcmp0(webkit_user_message_get_name(reply), kAnswerGivenReply) == 0;
  if (reply != nullptr) g_object_unref(reply);
  if (error != nullptr) g_error_free(error);  // no extension in the page's process: unhandled
  if (given) return;
  if (auto text = read_memory_file(answer->fd)) {
    give_by_call(WEBKIT_WEB_VIEW(view), answer->key, std::move(*text));
  } else {
    std::fprintf(stderr, "pennaroy: an answer could not be read back for the page\n");
  }
}

// Sends the text to the page extension as a sealed memory file: it crosses
// to the page's process as a descriptor, with no copy of its bytes here and
// none by the engine. False when no memory file could be made.
bool give_through_extension(WebKitWebView* view, const std::string& key, std::string_view text) {
  const int fd = sealed_memory_file(text);
  if (fd < 0) return false;
  GUnixFDList* fds = g_unix_fd_list_new();
  const int sent = g_unix_fd_list_append(fds, fd, nullptr);
  if (sent < 0) {
    g_object_unref(fds);
    close(fd);
    return false;
  }
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kAnswerMessageName, g_variant_new("(s)", key.c_str()), fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(view, message, nullptr, &on_mapped_answer_replied,
                                       new MappedAnswer{key, fd});
  return true;
}

}  // namespace

void hand_answer_to_page(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply,
                         std::string answer, std::size_t apart_above) {
  if (answer.size() > apart_above) {
    const std::string key = new_answer_key();
    if (!give_through_extension(view, key, answer)) give_by_call(view, key, std::move(answer));
    answer = answer_in_reply(key);  // the memory file holds the text now
  }
  JSCValue* text = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
  webkit_script_message_reply_return_value(reply, text);
  g_object_unref(text);
}

}  // namespace pennaroy::app
