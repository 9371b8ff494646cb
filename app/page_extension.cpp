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
#include <dlfcn.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "page_message.h"

namespace {

using pennaroy::app::kAnswerGivenReply;
using pennaroy::app::kAnswerMessageName;
using pennaroy::app::kAnswerNotGivenReply;
using pennaroy::app::kPageMemoryLimitMiB;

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

void make_room(WebKitWebPage* page, std::size_t answer_bytes);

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
  make_room(page, g_bytes_get_size(bytes));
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

// Keeping the page's process near its live size. The engine's collector
// runs when its own heuristics say, and its allocator gives freed pages back
// to the system in its own time; meanwhile the process holds the garbage of
// every replaced list and drawn-over page: at a large church some 250 MB
// after a round of the sections, and up to 1.4 GB during a run of saves.
//  - A moment after a large answer is given (the page has drawn it and let
//    the replaced lists go), a full collection: 30-150 ms of the page's
//    thread at a large church, while the treasurer reads the saved row. Its
//    freed pages stay, so the next save's parse reuses them (pages taken
//    afresh from the system cost it some 100-250 ms more).
//  - When the page is still (it calls `__pennaroyTidy()` a moment after its
//    last change, frontend/frame/AppRoot.tsx) and the process has grown by
//    `kTidyGrowth` since the last tidy, a full collection, then the
//    allocator's free pages given back at once, on a thread of its own (it
//    can take a few hundred ms and needs nothing of the page's thread). On a
//    timer of its own, the collection landed in the middle of opening a
//    section often enough to make it slow. The size is read from
//    /proc/self/statm, a cheap read.
constexpr guint kCollectAfterMs = 300;
constexpr long kTidyGrowth = 32L << 20;

// Two of the engine's exported calls that its public headers leave out: a
// full collection now, and its allocator giving free pages back now. Looked
// up when the module loads: with an engine without them, the collector is
// only told that a large graph was abandoned (its next collection comes
// sooner).
using CollectNow = void (*)(JSContextRef);
using GiveBackNow = void (*)();
CollectNow collect_now = nullptr;
GiveBackNow give_back_now = nullptr;

void find_collector_calls() {
  collect_now =
      reinterpret_cast<CollectNow>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
  give_back_now =
      reinterpret_cast<GiveBackNow>(dlsym(RTLD_DEFAULT, "pas_scavenger_run_synchronously_now"));
}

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

// A full collection of the page's heap now (or, without the engine's call
// for it, the hint that makes the next one come sooner).
void collect(WebKitWebPage* page) {
  auto global = static_cast<JSGlobalContextRef>(g_object_get_data(G_OBJECT(page), kGlobalKey));
  if (global == nullptr) return;
  if (collect_now != nullptr) {
    collect_now(global);
  } else {
    JSGarbageCollect(global);
  }
}

gboolean collect_after_answer(gpointer data) {
  collect(static_cast<WebKitWebPage*>(data));
  return G_SOURCE_REMOVE;
}

// The resident size after the last tidy, read a moment after it (the pages
// go back on their own thread); 0 until then.
long tidied_at = 0;

gboolean note_tidied_size(gpointer) {
  tidied_at = resident_bytes();
  return G_SOURCE_REMOVE;
}

// What the page calls when it is still.
void tidy_from_page(gpointer data) {
  const long resident = resident_bytes();
  if (resident < 0 || (tidied_at > 0 && resident - tidied_at < kTidyGrowth)) return;
  collect(static_cast<WebKitWebPage*>(data));
  if (give_back_now != nullptr) std::thread(give_back_now).detach();
  tidied_at = 0;
  g_timeout_add_seconds_full(G_PRIORITY_LOW, 1, &note_tidied_size, nullptr, nullptr);
}

// What the parse of an answer adds to the process at its height, per byte of
// its text: the text mapped, the engine's copy of it, and the lists it
// makes beside the ones they replace (measured at a large church: 51 MB of
// text took the page's process up by some 320 MB).
constexpr std::size_t kParseGrowthPerByte = 7;

// The resident size when the last large answer's parse began, 0 before one.
long last_parse_began_at = 0;

// Before a large answer's parse: when the process, as large as it is now,
// would pass its limit at the parse's height, and it has grown since the
// last answer's parse began (garbage of other work: opening sections, say),
// the garbage is collected and the free pages given back first. Seen after
// a quick round of the sections, nothing still long enough for a tidy: the
// process at 740 MB took the first save to 1,060 MB (collected alone, the
// parse still took fresh pages beside the freed ones: 1,031 MB). Costs that
// save some 100-400 ms. A run of saves does not pay it: each parse reuses
// the memory the last answer's collection freed, so the process stays at
// the size it had when the run began.
void make_room(WebKitWebPage* page, std::size_t answer_bytes) {
  const long resident = resident_bytes();
  if (resident < 0) return;
  const long limit = static_cast<long>(kPageMemoryLimitMiB) << 20;
  const bool would_pass = resident + static_cast<long>(answer_bytes * kParseGrowthPerByte) > limit;
  const bool grew_apart = resident - last_parse_began_at > kTidyGrowth * 2;
  if (would_pass && grew_apart) {
    collect(page);
    if (give_back_now != nullptr) give_back_now();
    tidied_at = 0;
  }
  last_parse_began_at = resident_bytes();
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
  find_collector_calls();
  g_signal_connect(extension, "page-created", G_CALLBACK(&on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(&on_window_object_cleared), nullptr);
}
