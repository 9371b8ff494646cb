// Loaded by the engine into the page's own process (the window names this
// folder as its web extensions directory): takes a large command answer the
// window sends as a sealed memory file, parses it with the engine's own JSON
// parser and gives the value to the page's drop,
// `__pennaroyAnswers.giveParsed(key, value)` (frontend/invoke.ts).
//
// Why: a sign-in or a saved gift at a large church answers 50 MB or more.
// Handed to the page as a script or as a call's string argument, the engine
// converts those bytes on the window's main thread at some 40 MB/s and keeps
// large buffers it never gives back; read through the private scheme they
// come in 8 KiB pieces. A memory file crosses to this process as a
// descriptor; here it is mapped and parsed where it lies, on the page's own
// thread, which would parse it next anyway. The cost above the page's own
// JSON.parse is one copy of the text inside the engine (its reader takes a
// string of its own), where a page string would have cost two.
//
// It answers nothing but this one message (any other message is left to the
// engine), and keeps the page's process near its live size (see `collect`).
#include <JavaScriptCore/JSContextRef.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>

#include "page_message.h"

namespace {

using pennaroy::app::kAnswerGivenReply;
using pennaroy::app::kAnswerMessageName;
using pennaroy::app::kAnswerNotGivenReply;

// Where a page keeps its top frame's script context.
constexpr const char* kContextKey = "pennaroy-script-context";
// And its global context, through which the engine's collector is told.
constexpr const char* kGlobalKey = "pennaroy-global-context";

// The text in the message's memory file as bytes that unmap when let go,
// or null when the file cannot be read.
GBytes* mapped_text(WebKitUserMessage* message) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (fds == nullptr || g_unix_fd_list_get_length(fds) != 1) return nullptr;
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // our own duplicate
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // Private and read-only: the window sealed the file against writes, and
  // nothing here writes to it.
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);  // the mapping keeps the file alive
  if (data == MAP_FAILED) return nullptr;
  struct Mapping {
    void* data;
    std::size_t size;
  };
  auto* mapping = new Mapping{data, size};
  return g_bytes_new_with_free_func(
      data, size,
      [](gpointer p) {
        auto* m = static_cast<Mapping*>(p);
        munmap(m->data, m->size);
        delete m;
      },
      mapping);
}

// Gives the answer, parsed, to the page's drop under its key. False when the
// message is malformed, the text does not parse or the page has no drop (a
// reload meanwhile): the window then takes the slower road, where the page's
// own parse or its missing drop answers the same way it always did.
bool give_answer(WebKitWebPage* page, WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")))
    return false;
  const char* key = nullptr;
  g_variant_get(parameters, "(&s)", &key);
  GBytes* bytes = mapped_text(message);
  if (bytes == nullptr) return false;
  auto* context = static_cast<JSCContext*>(g_object_get_data(G_OBJECT(page), kContextKey));
  if (context == nullptr) {
    g_bytes_unref(bytes);
    return false;
  }
  bool given = false;
  JSCValue* drop = jsc_context_get_value(context, "__pennaroyAnswers");
  gsize size = 0;
  const auto* json = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (jsc_value_is_object(drop) && size > 0 && json[size - 1] == '\0') {
    // The engine's own JSON parser, as JSON.parse reads it.
    JSCValue* value = jsc_value_new_from_json(context, json);
    g_bytes_unref(bytes);
    bytes = nullptr;
    if (value != nullptr) {
      JSCValue* result = jsc_value_object_invoke_method(drop, "giveParsed", G_TYPE_STRING, key,
                                                        JSC_TYPE_VALUE, value, G_TYPE_NONE);
      if (result != nullptr) g_object_unref(result);
      g_object_unref(value);
    }
    JSCException* exception = jsc_context_get_exception(context);
    if (exception != nullptr) {
      std::fprintf(stderr, "pennaroy: the page refused an answer: %s\n",
                   jsc_exception_get_message(exception));
      jsc_context_clear_exception(context);
    } else {
      given = value != nullptr;
    }
  }
  if (bytes != nullptr) g_bytes_unref(bytes);
  g_object_unref(drop);
  return given;
}

// Keeping the page's process near its live size, through the engine's
// public interface alone. The engine's collector runs when its own
// heuristics say; meanwhile the process holds the garbage of every replaced
// list. The window's memory-pressure settings (app/window.cpp) make the
// engine collect and give memory back itself as the process grows; here the
// collector is told, with `JSGarbageCollect`, that a large graph was let go,
// which makes its next collection a full one and brings it sooner. The call
// is a hint: it neither collects on the spot nor waits for a collection.
//  - A moment after a large answer is given (the page has drawn it and let
//    the replaced lists go).
//  - When the page is still (it calls `__pennaroyTidy()` a moment after its
//    last change, frontend/frame/AppRoot.tsx) and the process has grown by
//    `kTidyGrowth` since the last hint. The size is read from
//    /proc/self/statm, a cheap read.
constexpr guint kCollectAfterMs = 300;
constexpr long kTidyGrowth = 32L << 20;

// The process's resident bytes, or -1.
long resident_bytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  long size = 0;
  long resident = -1;
  if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(statm);
  return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

// Tells the page's collector that a large graph was let go.
void collect(WebKitWebPage* page) {
  auto global = static_cast<JSGlobalContextRef>(g_object_get_data(G_OBJECT(page), kGlobalKey));
  if (global != nullptr) JSGarbageCollect(global);
}

// The resident size at the last hint, 0 before one.
long hinted_at = 0;

gboolean collect_after_answer(gpointer data) {
  collect(static_cast<WebKitWebPage*>(data));
  hinted_at = resident_bytes();
  return G_SOURCE_REMOVE;
}

// What the page calls when it is still.
void tidy_from_page(gpointer data) {
  const long resident = resident_bytes();
  if (resident < 0 || (hinted_at > 0 && resident - hinted_at < kTidyGrowth)) return;
  collect(static_cast<WebKitWebPage*>(data));
  hinted_at = resident;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kAnswerMessageName) != 0) return FALSE;
  const bool given = give_answer(page, message);
  if (given) {
    g_timeout_add_full(G_PRIORITY_LOW, kCollectAfterMs, &collect_after_answer, g_object_ref(page),
                       g_object_unref);
  }
  webkit_user_message_send_reply(
      message, webkit_user_message_new(given ? kAnswerGivenReply : kAnswerNotGivenReply, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(&on_user_message), nullptr);
}

// Keeps the script context of each page's top frame, as the page's own
// scripts see it, on the page (a fresh one comes with every document), in
// both the engine's forms.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* tidy = jsc_value_new_function(context, "__pennaroyTidy", G_CALLBACK(&tidy_from_page),
                                          page, nullptr, G_TYPE_NONE, 0);
  jsc_context_set_value(context, "__pennaroyTidy", tidy);
  g_object_unref(tidy);
  g_object_set_data_full(G_OBJECT(page), kContextKey, context, g_object_unref);
  // Deprecated only for frames in other processes, which this page has none of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  JSGlobalContextRef global = webkit_frame_get_javascript_context_for_script_world(frame, world);
#pragma GCC diagnostic pop
  JSGlobalContextRetain(global);
  g_object_set_data_full(
      G_OBJECT(page), kGlobalKey, const_cast<OpaqueJSContext*>(global),
      [](gpointer kept) { JSGlobalContextRelease(static_cast<JSGlobalContextRef>(kept)); });
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(&on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(&on_window_object_cleared), nullptr);
}
