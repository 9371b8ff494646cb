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
// Most rows of a save's answer read as they did in the answer before it: the
// extension remembers a digest of each row of the last answer it gave, and
// gives the next one built from the row objects the page already holds and
// the rows parsed now (`giveReusing`; answer_reuse.h says how and why), so a
// save creates only what changed and the page's process does not hold two
// sets of a large church's lists.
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
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "answer_reuse.h"
#include "page_message.h"

namespace {

using pennaroy::app::AnswerList;
using pennaroy::app::kAnswerGivenReply;
using pennaroy::app::kAnswerMessageName;
using pennaroy::app::kAnswerNotGivenReply;
using pennaroy::app::RowMemory;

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

// The rows of the last answer given, for the next answer to reuse
// (answer_reuse.h). The engine runs one page in this process.
RowMemory& row_memory() {
  static RowMemory memory;
  return memory;
}

// Clears (and reports) what the page threw; true if it threw.
bool page_threw(JSCContext* context) {
  JSCException* exception = jsc_context_get_exception(context);
  if (exception == nullptr) return false;
  std::fprintf(stderr, "pennaroy: the page refused an answer: %s\n",
               jsc_exception_get_message(exception));
  jsc_context_clear_exception(context);
  return true;
}

// Calls `method` of the page's drop; true when it answered true.
bool call_drop(JSCValue* drop, const char* method, const char* key, JSCValue* value,
               JSCValue* extra) {
  JSCValue* result =
      extra == nullptr
          ? jsc_value_object_invoke_method(drop, method, G_TYPE_STRING, key, JSC_TYPE_VALUE, value,
                                           G_TYPE_NONE)
          : jsc_value_object_invoke_method(drop, method, G_TYPE_STRING, key, JSC_TYPE_VALUE, value,
                                           JSC_TYPE_VALUE, extra, G_TYPE_NONE);
  if (result == nullptr) return false;
  const bool yes = jsc_value_is_boolean(result) && jsc_value_to_boolean(result);
  g_object_unref(result);
  return yes;
}

// The answer built from the rows the page already holds and those parsed
// now, when most of its rows read as they did in the last answer and the
// page still holds that answer's lists; false otherwise (nothing given).
// The answer's text is let go once the page's text is built (`bytes` is then
// null): at four times a large church it is 200 MB this process need not hold
// while the page works.
bool give_reusing(JSCContext* context, JSCValue* drop, const char* key, GBytes*& bytes,
                  const std::vector<AnswerList>& lists) {
  gsize size = 0;
  const auto* json = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const auto reuse = row_memory().reuse_text(std::string_view(json, size - 1), lists);
  if (!reuse) return false;
  g_bytes_unref(bytes);
  bytes = nullptr;
  JSCValue* packet = jsc_value_new_from_json(context, reuse->c_str());
  if (packet == nullptr) {
    page_threw(context);
    return false;
  }
  const bool given = call_drop(drop, "giveReusing", key, packet, nullptr);
  g_object_unref(packet);
  return !page_threw(context) && given;
}

// The digests of an answer given whole with nothing to reuse (a sign-in),
// worked out on a thread of their own once it is given: the sign-in waits
// for none of it (scanning 60 MB first added a tenth to its time). Their
// result is taken on the page's thread when the thread is done, or when the
// next answer comes, whichever is first.
struct LaterScan {
  std::string key;
  GBytes* bytes;  // the answer's text, mapped until the scan is done
  WebKitWebPage* page;
  unsigned generation;
  std::optional<std::vector<AnswerList>> lists;
  std::thread thread;
};
LaterScan* later_scan = nullptr;  // the page's thread alone reads or sets it
unsigned later_scans = 0;

// Takes the later scan's result, waiting for its thread if need be: the
// memory remembers the answer's rows and the page its lists, if the page
// still holds that answer. With `apply` false (a new document) it is let go.
void finish_later_scan(bool apply) {
  if (later_scan == nullptr) return;
  std::unique_ptr<LaterScan> scan(later_scan);
  later_scan = nullptr;
  scan->thread.join();
  g_bytes_unref(scan->bytes);
  WebKitWebPage* page = scan->page;
  RowMemory& memory = row_memory();
  auto* context = static_cast<JSCContext*>(g_object_get_data(G_OBJECT(page), kContextKey));
  static const std::vector<AnswerList> kNone;
  const std::optional<std::vector<AnswerList>> found = std::move(scan->lists);
  const std::vector<AnswerList>& lists = found ? *found : kNone;
  if (apply && context != nullptr && memory.key().empty() && memory.takes_place(lists)) {
    JSCValue* drop = jsc_context_get_value(context, "__pennaroyAnswers");
    if (jsc_value_is_object(drop)) {
      JSCValue* paths = jsc_value_new_from_json(context, RowMemory::paths_json(lists).c_str());
      const bool kept = call_drop(drop, "listsOf", scan->key.c_str(), paths, nullptr);
      if (!page_threw(context) && kept) memory.remember(scan->key, lists);
      g_object_unref(paths);
    }
    g_object_unref(drop);
  }
  g_object_unref(page);
}

gboolean on_later_scan_done(gpointer data) {
  const auto generation = static_cast<unsigned>(GPOINTER_TO_UINT(data));
  if (later_scan != nullptr && later_scan->generation == generation) finish_later_scan(true);
  return G_SOURCE_REMOVE;
}

void start_later_scan(WebKitWebPage* page, const char* key, GBytes* bytes) {
  auto* scan = new LaterScan{key,           g_bytes_ref(bytes), WEBKIT_WEB_PAGE(g_object_ref(page)),
                             ++later_scans, std::nullopt,       {}};
  later_scan = scan;
  scan->thread = std::thread([scan] {
    gsize size = 0;
    const auto* json = static_cast<const char*>(g_bytes_get_data(scan->bytes, &size));
    scan->lists = row_memory().scan(std::string_view(json, size - 1));
    g_idle_add_full(G_PRIORITY_LOW, &on_later_scan_done, GUINT_TO_POINTER(scan->generation),
                    nullptr);
  });
}

// Gives the answer, parsed, to the page's drop under its key: built from the
// rows the page holds where it can be, parsed whole otherwise. False when the
// message is malformed, the text does not parse or the page has no drop (a
// reload meanwhile): the window then takes the slower road, where the page's
// own parse or its missing drop answers the same way it always did. `whole`
// says whether it was parsed whole.
bool give_answer(WebKitWebPage* page, WebKitUserMessage* message, bool& whole) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")))
    return false;
  const char* key = nullptr;
  g_variant_get(parameters, "(&s)", &key);
  finish_later_scan(true);  // the last answer's rows, for this one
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
    const std::string_view text(json, size - 1);
    RowMemory& memory = row_memory();
    const bool remembering = !memory.key().empty();
    std::optional<std::vector<AnswerList>> lists;
    if (remembering) lists = memory.scan(text);
    if (lists && give_reusing(context, drop, key, bytes, *lists)) {
      given = true;
      whole = false;
    } else if (bytes == nullptr) {  // let go for a reuse the page refused
      bytes = mapped_text(message);
    }
    if (!given && bytes != nullptr) {
      // The engine's own JSON parser, as JSON.parse reads it.
      JSCValue* value = jsc_value_new_from_json(
          context, static_cast<const char*>(g_bytes_get_data(bytes, &size)));
      if (remembering) {  // the text is read: let it go before the page works
        g_bytes_unref(bytes);
        bytes = nullptr;
      }
      if (value != nullptr) {
        // The page keeps this answer's lists in place of the last ones' only
        // where the memory here does the same; with nothing remembered, it
        // holds the answer until the later scan names its lists.
        JSCValue* paths =
            !remembering ? jsc_value_new_string(context, "later")
            : lists && memory.takes_place(*lists)
                ? jsc_value_new_from_json(context, RowMemory::paths_json(*lists).c_str())
                : jsc_value_new_null(context);
        call_drop(drop, "giveParsed", key, value, paths);
        g_object_unref(paths);
        g_object_unref(value);
      }
      given = !page_threw(context) && value != nullptr;
      whole = true;
      if (given && !remembering) start_later_scan(page, key, bytes);
    }
    if (!given) {
      memory.forget();
    } else if (lists && memory.takes_place(*lists)) {
      memory.remember(key, *lists);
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
  bool whole = true;
  const bool given = give_answer(page, message, whole);
  // Built from the rows the page held, an answer lets little go (hinting
  // after those too changed no peak of the memory benchmark).
  if (given && whole) {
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
  // A new document holds none of the last answer's rows.
  finish_later_scan(false);
  row_memory().forget();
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
