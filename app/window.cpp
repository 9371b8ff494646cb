#include "window.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/loaders.h"
#include "answer_handoff.h"
#include "app_config.h"
#include "facility_logic.h"
#include "host/request.h"
#include "host/startup.h"
#include "page_message.h"
#include "scheme.h"
#include "shell_facilities.h"
#include "window_bridge.h"
#include "window_print.h"
#include "window_prompt.h"
#include "window_scheme.h"

namespace pennaroy::app {

namespace fs = std::filesystem;

// Answers above this size are followed by handing freed memory back.
constexpr std::size_t kLargeAnswerBytes = std::size_t{8} * 1024 * 1024;

// The query a page reloaded after its web process ended carries, so that it
// can tell the user what happened: the page keeps nothing in web storage.
// The church's name and language follow it (`church`, `language`), so that
// the sign-in screen is the church's own, as it was before the crash.
constexpr std::string_view kRestartedQuery = "?restarted=1";

// Tells the window the page's `lang` attribute, now and whenever it changes,
// for the prompt's buttons: while a confirmation is asked the page is blocked
// inside it and cannot be asked anything.
constexpr const char* kLangWatchScript = R"js((() => {
  const root = document.documentElement;
  const handler = window.webkit && window.webkit.messageHandlers.pennaroyLang;
  if (!root || !handler) return;
  const tell = () => handler.postMessage(root.getAttribute('lang') || '');
  new MutationObserver(tell).observe(root, { attributes: true, attributeFilter: ['lang'] });
  tell();
})();)js";

// The style sheet's first font family, and what stands in for it where it is
// not installed (the style sheet's own next choice).
constexpr const char* kFirstFontFamily = "Inter";
constexpr const char* kFontStandIn = ":root { font-family: sans-serif !important; }";

static_assert(config::kIdentifier == std::string_view(kAppIdentifier),
              "the configured identifier names the data folder and must match the core's");
static_assert(config::kIdentifier.size() == 24);

namespace {

constexpr std::size_t kContextThreadStack = 8388608;  // 8 MiB

// Everything fixed at build time that the shell needs before its event loop:
// the configuration, the policy, the grant and the embedded files.
struct AppContext {
  EmbeddedTable files;
  std::string page_uri;
  const EmbeddedFile* page = nullptr;  // never null once built
  const EmbeddedFile* icon = nullptr;
};

struct ContextBuild {
  std::unique_ptr<AppContext> context;
  std::string error;
};

void* build_context_thread(void* arg) {
  auto* out = static_cast<ContextBuild*>(arg);
  auto ctx = std::make_unique<AppContext>();
  ctx->files = embedded_files();
  std::string content = "/" + std::string(config::kWindowContent);
  ctx->page = find_embedded(ctx->files, content);
  if (ctx->page == nullptr) {
    out->error = "the embedded front end has no " + std::string(config::kWindowContent);
    return nullptr;
  }
  ctx->page_uri = std::string(kAppOrigin) + content;
  ctx->icon = find_embedded(ctx->files, "/favicon.png");
  out->context = std::move(ctx);
  return nullptr;
}

Result<std::unique_ptr<AppContext>> build_context_on_own_thread() {
  ContextBuild build;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return fail("cannot prepare the context thread");
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_context_thread, &build);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail("cannot start the context thread: " + io_error_text(rc));
  pthread_join(thread, nullptr);
  if (!build.context) return fail(build.error);
  return std::move(build.context);
}

class Shell;

class GtkAppHandle : public AppHandle {
 public:
  explicit GtkAppHandle(Shell* shell) : shell_(shell) {}
  Result<fs::path> app_data_dir() const override;
  void exit(int status) override;

 private:
  Shell* shell_;
};

class Shell {
 public:
  Shell(const AppContext& context, const WindowOptions& options)
      : context_(context), options_(options), app_(this) {}

  int run();
  void request_exit(int status);
  Result<fs::path> data_dir() const {
    if (!data_dir_) return fail(shell_error_text("the application data folder is not known yet"));
    return *data_dir_;
  }

 private:
  void create_window();
  void create_web_context();
  WebKitUserContentManager* create_content_manager();
  void create_view(WebKitUserContentManager* content);
  void create_toplevel();
  void set_window_icon();
  void load_page(std::string_view query);
  static void on_first_load_finished(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  struct SetupOutcome {
    std::unique_ptr<AppState> state;
    fs::path data_dir;
    std::string error;
  };
  struct PendingCommand {
    JSCValue* value;
    WebKitScriptMessageReply* reply;
  };
  Status start_setup();
  static void* setup_thread(void* self);
  static gboolean on_setup_done(gpointer self);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_command_message(WebKitUserContentManager* manager, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_shell_message(WebKitUserContentManager* manager, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer) {
    std::fprintf(stderr, "pennaroy: loading %s failed: %s\n", uri, error->message);
    return FALSE;
  }
  static void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                  gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void on_page_lang(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           gpointer self);
  void restart_page();
  std::string restarted_query() const;
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(&Shell::on_download_destination),
                     nullptr);
  }
  static gboolean on_download_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    // Downloads land in the same folder the page is told is the downloads folder.
    auto dir = resolve_downloads_dir();
    if (!dir) return FALSE;  // the web view's own choice
    std::error_code ec;
    fs::create_directories(*dir, ec);
    std::string target = download_destination(dir->string(), suggested != nullptr ? suggested : "");
    if (char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr)) {
      webkit_download_set_destination(download, uri);
      g_free(uri);
    }
    return TRUE;
  }
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_exit_idle(gpointer self);

  bool from_own_page() const;

  const AppContext& context_;
  const WindowOptions& options_;
  GtkAppHandle app_;
  std::unique_ptr<GtkWindowHandle> window_handle_;
  std::unique_ptr<ShellFacilities> facilities_;
  std::unique_ptr<AppState> state_;
  std::optional<fs::path> data_dir_;
  std::optional<fs::path> logos_dir_;
  // Written by the set-up thread, read on the event loop once it has ended.
  SetupOutcome setup_;
  pthread_t setup_thread_{};
  // Commands the page sent before the set-up ended, answered once it has.
  std::vector<PendingCommand> waiting_commands_;
  // The page's `lang` attribute as it last told it.
  std::string page_lang_;

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  int exit_status_ = 0;
};

Result<fs::path> GtkAppHandle::app_data_dir() const { return shell_->data_dir(); }
void GtkAppHandle::exit(int status) { shell_->request_exit(status); }

void Shell::request_exit(int status) {
  exit_status_ = status;
  // Carried out by the event loop after the current command has answered.
  g_idle_add(&Shell::on_exit_idle, this);
}

gboolean Shell::on_exit_idle(gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  std::fflush(nullptr);
  std::_Exit(shell->exit_status_);
  return G_SOURCE_REMOVE;
}

gboolean Shell::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Shell*>(self)->request_exit(0);
  return TRUE;
}

bool Shell::from_own_page() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr && is_app_uri(uri);
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  serve_scheme_request(request, shell->context_.files, shell->logos_dir_);
}

gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri == nullptr || !is_allowed_navigation(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;  // the web view's default handling
}

void Shell::on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  std::fprintf(stderr, "pennaroy: the web process ended (reason %d)\n", static_cast<int>(reason));
  // Ended on purpose by the program itself: nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  shell->restart_page();
}

// The page is gone with everything it held, the session token among them.
// The window loads it afresh (a new web process), and ends every session:
// there is one page, so every session was its own, and one left open would
// stay valid for its idle time with nobody able to end it. What the user had
// typed and not saved is lost; the reloaded page says so.
void Shell::restart_page() {
  if (state_) {
    if (auto sessions = state_->sessions.lock()) {
      (*sessions)->clear();
    } else {
      std::fprintf(stderr, "pennaroy: the sessions could not be ended: %s\n",
                   sessions.error().c_str());
    }
  }
  page_lang_.clear();
  load_page(restarted_query());
}

// The restart's query: its marker, then the church's name and language
// when a church is set up (read from the database: what the page held is
// gone with it). A first run has no church yet: the marker alone.
std::string Shell::restarted_query() const {
  std::string query(kRestartedQuery);
  if (!state_) return query;
  auto db = state_->db.lock();
  if (!db) return query;
  auto profile = load_church_profile(**db);
  if (!profile || profile->church_name.empty()) return query;
  auto add = [&query](const char* key, const std::string& value) {
    gchar* escaped = g_uri_escape_string(value.c_str(), nullptr, FALSE);
    query += std::string("&") + key + "=" + escaped;
    g_free(escaped);
  };
  add("church", profile->church_name);
  add("language", profile->default_language);
  return query;
}

// Loads the page at its address, `query` after it. The window gives the
// engine the page itself, under the content security policy, rather than
// letting it ask the scheme: that request's round trip to this process and
// back came before anything of the page could be drawn (some 3 ms of the
// first paint). The page's files and any later reload still come through
// the scheme, each with the policy as a header.
void Shell::load_page(std::string_view query) {
  const std::string uri = context_.page_uri + std::string(query);
  if (auto html = unpack_embedded(*context_.page)) {
    if (auto page = page_under_policy(*html)) {
      webkit_web_view_load_html(view_, page->c_str(), uri.c_str());
      return;
    }
  }
  webkit_web_view_load_uri(view_, uri.c_str());
}

void Shell::on_page_lang(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!shell->from_own_page() || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  shell->page_lang_ = text != nullptr ? text : "";
  g_free(text);
}

gboolean Shell::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  return ask_confirmation(GTK_WINDOW(shell->window_), dialog, shell->page_lang_, shell->options_);
}

GtkWidget* Shell::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // no new windows
}

gboolean Shell::on_command_message(WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  auto answer_error = [&](const std::string& text) {
    reply_json(value, reply, error_answer(text));
  };
  if (!shell->from_own_page()) {
    answer_error("Commands are accepted only from the Pennaroy page.");
    return TRUE;
  }
  if (!shell->state_) {
    shell->waiting_commands_.push_back(
        {JSC_VALUE(g_object_ref(value)), webkit_script_message_reply_ref(reply)});
    return TRUE;
  }
  auto text = message_json_text(value);
  if (!text) {
    answer_error(text.error());
    return TRUE;
  }
  CommandContext ctx{*shell->state_, shell->app_, shell->window_handle_.get()};
  // The answer goes to the page as JSON text, which the page parses
  // (frontend/invoke.ts): a sign-in's answer is tens of megabytes, and turned
  // into JavaScript objects here it would take over a gigabyte in this
  // process and again in the page's while it is copied across. A large one is
  // handed over apart from the reply (window_bridge.h).
  bool large = false;
  {
    const auto started = std::chrono::steady_clock::now();
    std::string answer = ascii_json(answer_request(*text, ctx));
    if (shell->options_.command_timing) {
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - started;
      shell->options_.command_timing(*text, took.count(), answer.size());
    }
    large = answer.size() > kLargeAnswerBytes;
    hand_answer_to_page(shell->view_, value, reply, std::move(answer),
                        shell->options_.answer_by_script_bytes.value_or(kAnswerByScriptBytes));
  }
  // The records and texts of a large answer are freed by now, but the
  // allocator keeps their pages; they are handed back so that the window
  // does not hold a sign-in's worth of memory for nothing.
  if (large) malloc_trim(0);
  return TRUE;
}

gboolean Shell::on_shell_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (!shell->from_own_page()) {
    reply_json(value, reply,
               error_answer("Shell facilities are available only to the Pennaroy page."));
    return TRUE;
  }
  shell->facilities_->handle(value, reply);
  return TRUE;
}

void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "pennaroy-webdriver");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Shell::on_automation_create_view), self);
}

WebKitWebView* Shell::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<Shell*>(self)->view_;
}

// The web context: the private scheme, downloads, and (test build) automation.
void Shell::create_web_context() {
  // The page's process gives memory back well before it holds a gigabyte.
  // A large church's sign-in or saved gift replaces lists of some 100 MB in
  // the page; the engine frees the replaced ones only when it collects, and
  // by default it starts to do so in earnest at 1.5 GB, polling every 30 s,
  // so a morning's entry grows the page's process by about 90 MB a save. Here
  // it collects when the process passes 512 MB and collects fully (dropping
  // compiled code, which is compiled again as it runs) past 768 MB, looking
  // every second; it is never killed for its size.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kPageMemoryLimitMiB);
  // The strict one first: the conservative one must stay below it.
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.75);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 1.0);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  web_context_ =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                      "memory-pressure-settings", pressure, nullptr));
  g_object_unref(data);
  webkit_memory_pressure_settings_free(pressure);
  webkit_web_context_register_uri_scheme(web_context_, std::string(kSchemeName).c_str(),
                                         &Shell::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kSchemeName).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(kSchemeName).c_str());
  g_signal_connect(web_context_, "download-started", G_CALLBACK(&Shell::on_download_started), this);
  // The page extension takes large answers into the page (window_bridge.h).
  // Found beside the program, never from the environment: whatever lies in
  // this folder runs inside the page's process.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error && !options_.without_page_extension) {
    const fs::path dir = program.parent_path() / kPageExtensionDirFromBin;
    webkit_web_context_set_web_extensions_directory(web_context_, dir.lexically_normal().c_str());
  }
  if (options_.allow_automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(&Shell::on_automation_started),
                     this);
  }
}

// Whether the font configuration has any font of `family` (the same
// configuration the toolkit's text uses, loaded once for both).
bool font_family_installed(const char* family) {
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  bool found = false;
  if (pattern != nullptr && objects != nullptr &&
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family)) != 0) {
    if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
      found = fonts->nfont > 0;
      FcFontSetDestroy(fonts);
    }
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  return found;
}

// Where the style sheet's first family is not installed (most Linux
// desktops have no Inter), the page is given a user style sheet that names
// the sans-serif the engine would fall back to anyway, so that it draws the
// same text without looking for the missing family first. The engine looks
// for it once for each text style it meets, the first time that style is
// laid out: some 6 ms of the first paint here, and more on each section's
// first drawing. Asked while the page's process starts, the question costs
// nothing the window waits for.
void add_font_stand_in(WebKitUserContentManager* content) {
  if (font_family_installed(kFirstFontFamily)) return;
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(kFontStandIn, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

// The page's message handlers: its commands, the shell facilities, its language.
WebKitUserContentManager* Shell::create_content_manager() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "pennaroy",
                                                                         nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "pennaroyShell",
                                                                         nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "pennaroyLang");
  g_signal_connect(content, "script-message-received::pennaroyLang",
                   G_CALLBACK(&Shell::on_page_lang), this);
  WebKitUserScript* lang_watch =
      webkit_user_script_new(kLangWatchScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, lang_watch);
  webkit_user_script_unref(lang_watch);
  g_signal_connect(content, "script-message-with-reply-received::pennaroy",
                   G_CALLBACK(&Shell::on_command_message), this);
  g_signal_connect(content, "script-message-with-reply-received::pennaroyShell",
                   G_CALLBACK(&Shell::on_shell_message), this);
  return content;
}

// The web view: its settings, its policies and its signals.
void Shell::create_view(WebKitUserContentManager* content) {
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content,
      "is-controlled-by-automation", options_.allow_automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Drawn by the processor, never through GL. Through GL the engine paints
  // on two threads, each with a GL context on one screen; where that GL is
  // Mesa's software one (a desktop without a GPU driver, a virtual machine,
  // a remote desktop, Xvfb), the driver of Debian 12 races between them
  // (one thread adds to its scene while the other walks every context's
  // scenes) and the page's process crashed now and then under load, losing
  // the session and whatever was typed. There it also held about twice the
  // memory while signed in (README.md has the figures). Drawn so on every
  // machine: the pages are forms and tables. (The engine still opens a GL
  // context in this process while it sets up the web context, and the
  // driver's threads wait idle there; the page never draws through them.)
  webkit_settings_set_hardware_acceleration_policy(
      settings, options_.draw_through_gl ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (options_.console_to_stdout)
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  // Until the page paints, the view and the window show the page's own
  // background instead of the toolkit's grey.
  const std::string background(config::kWindowBackground);
  GdkRGBA background_rgba;
  if (gdk_rgba_parse(&background_rgba, background.c_str())) {
    webkit_web_view_set_background_color(view_, &background_rgba);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Shell::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&Shell::on_create), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&Shell::on_script_dialog), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&Shell::on_web_process_gone), this);
  if (options_.console_to_stdout) {
    // Test build: report what keeps the page from showing.
    g_signal_connect(view_, "load-failed", G_CALLBACK(&Shell::on_load_failed), nullptr);
    // And when a page has loaded, so a test can follow a reload it cannot drive.
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_FINISHED) {
                         std::fprintf(stderr, "pennaroy: loaded %s\n",
                                      webkit_web_view_get_uri(view));
                       }
                     }),
                     nullptr);
  }
}

// The top-level window: title, size, background and icon.
void Shell::create_toplevel() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, std::string(config::kWindowLabel).c_str());
  gtk_window_set_title(GTK_WINDOW(window_), std::string(config::kWindowTitle).c_str());
  GtkCssProvider* window_css = gtk_css_provider_new();
  const std::string window_rule =
      "window { background-color: " + std::string(config::kWindowBackground) + "; }";
  if (gtk_css_provider_load_from_data(window_css, window_rule.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                   GTK_STYLE_PROVIDER(window_css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(window_css);
  gtk_window_set_default_size(GTK_WINDOW(window_), config::kWindowWidth, config::kWindowHeight);
  GdkGeometry geometry{};
  geometry.min_width = config::kWindowMinWidth;
  geometry.min_height = config::kWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window_), config::kWindowResizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), config::kWindowDecorations);
  if (config::kWindowCenter) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // The icon once the page has loaded (its loading card is painted by then).
  g_signal_connect(view_, "load-changed", G_CALLBACK(&Shell::on_first_load_finished), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(&Shell::on_delete), this);
}

// The sizes a window manager, a task bar or a switcher picks from.
constexpr int kWindowIconSizes[] = {16, 24, 32, 48, 64, 128};

void Shell::on_first_load_finished(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_first_load_finished),
                                       self);
  static_cast<Shell*>(self)->set_window_icon();
}

// The window icon: the page icon (512 x 512) decoded and scaled to those
// sizes on a worker thread, then given to the window, once the page has
// first loaded. Given the picture itself while the window was built, it cost
// some 15 ms of the main thread at every start (the decoding, then the
// toolkit's conversion of a quarter-million-pixel icon when the window is
// shown); decoded on a thread while the window started, it competed with
// the page's first paint. A picture that cannot be read leaves the default
// icon.
void Shell::set_window_icon() {
  if (context_.icon == nullptr) return;
  GTask* task = g_task_new(
      window_, nullptr,
      [](GObject* window, GAsyncResult* result, gpointer) {
        auto* icons = static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), nullptr));
        if (icons == nullptr) return;
        gtk_window_set_icon_list(GTK_WINDOW(window), icons);
        g_list_free_full(icons, g_object_unref);
      },
      nullptr);
  g_task_set_task_data(task, const_cast<EmbeddedFile*>(context_.icon), nullptr);
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    GList* icons = nullptr;
    auto png = unpack_embedded(*static_cast<const EmbeddedFile*>(data));
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool written =
        png && gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()),
                                       png->size(), nullptr);
    // Closed whatever the write did: a loader left open complains when freed.
    const bool read = gdk_pixbuf_loader_close(loader, nullptr) && written;
    if (GdkPixbuf* picture = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
      for (int size : kWindowIconSizes) {
        if (GdkPixbuf* icon = gdk_pixbuf_scale_simple(picture, size, size, GDK_INTERP_HYPER))
          icons = g_list_append(icons, icon);
      }
    }
    g_object_unref(loader);
    g_task_return_pointer(task, icons, [](gpointer list) {
      g_list_free_full(static_cast<GList*>(list), g_object_unref);
    });
  });
  g_object_unref(task);
}

void Shell::create_window() {
  create_web_context();
  WebKitUserContentManager* content = create_content_manager();
  create_view(content);
  g_object_unref(content);
  // The page is asked for as soon as the view exists: that starts the web
  // process, which takes some 400 ms to come up before the page's navigation
  // begins, and the rest of the window is built meanwhile instead of first.
  // Before it is in its window the view only loads; it draws once shown.
  load_page("");
  add_font_stand_in(webkit_web_view_get_user_content_manager(view_));
  create_toplevel();
  window_handle_ = std::make_unique<GtkWindowHandle>(view_, options_.print_to_file);
  facilities_ = std::make_unique<ShellFacilities>(GTK_WINDOW(window_), options_.scripted_dialog);
}

// The core's set-up (the data folder, its lock, the database, the journal)
// runs on a thread of its own while the event loop serves the page its files:
// on the event loop's thread it kept the page's first requests waiting for
// the database. The window shows at once, as the page's first paint needs it
// shown; a start-up that fails (a second copy, a damaged database) closes it
// again, so such a start shows the loading card for as long as the set-up
// took. A command the page sends meanwhile waits for the set-up.
void* Shell::setup_thread(void* self) {
  auto* shell = static_cast<Shell*>(self);
  SetupOutcome& out = shell->setup_;
  auto dir = resolve_app_data_dir();
  if (!dir) {
    out.error = dir.error();
  } else if (auto state = setup_app_state(*dir); !state) {
    out.error = state.error();
  } else {
    out.data_dir = *dir;
    out.state = std::move(*state);
  }
  g_idle_add(&Shell::on_setup_done, shell);
  return nullptr;
}

Status Shell::start_setup() {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return fail("cannot prepare the set-up thread");
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  const int rc = pthread_create(&setup_thread_, &attr, &Shell::setup_thread, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail("cannot start the set-up thread: " + io_error_text(rc));
  return {};
}

gboolean Shell::on_setup_done(gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  pthread_join(shell->setup_thread_, nullptr);
  SetupOutcome outcome = std::move(shell->setup_);
  if (!outcome.state) {
    std::fprintf(stderr, "Pennaroy could not start: %s\n", outcome.error.c_str());
    shell->exit_status_ = 1;
    gtk_widget_hide(shell->window_);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  shell->data_dir_ = outcome.data_dir;
  shell->logos_dir_ = outcome.data_dir / kLogosDirName;
  shell->state_ = std::move(outcome.state);
  // The commands that came during the set-up, in their order.
  std::vector<PendingCommand> waiting = std::move(shell->waiting_commands_);
  for (PendingCommand& command : waiting) {
    on_command_message(nullptr, command.value, command.reply, shell);
    g_object_unref(command.value);
    webkit_script_message_reply_unref(command.reply);
  }
  return G_SOURCE_REMOVE;
}

int Shell::run() {
  create_window();
  if (auto started = start_setup(); !started) {
    std::fprintf(stderr, "Pennaroy could not start: %s\n", started.error().c_str());
    return 1;
  }
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  gtk_main();
  return exit_status_;
}

}  // namespace

int run(int argc, char** argv, const WindowOptions& options) {
  auto context = build_context_on_own_thread();
  if (!context) {
    std::fprintf(stderr, "Pennaroy could not start: %s\n", context.error().c_str());
    return 1;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Pennaroy could not start: cannot open the display\n");
    return 1;
  }
  std::unique_ptr<AppContext> app_context = std::move(*context);
  Shell shell(*app_context, options);
  return shell.run();
}

}  // namespace pennaroy::app
