// The floor of the window benchmarks: a bare WebKitGTK window of the
// program's size showing a small static page, with nothing of the program
// in it. bench/memory_bench.mjs starts it and reads its memory beside the
// program's; bench/startup_bench.mjs starts it with --automation through
// WebKitWebDriver, as the program's test build is started, and reads when the
// page was first painted beside the program's first paint.
//
//   pennaroy-bench-bare-window [--first-paint | --automation]
//
// With --first-paint the window prints "first-paint <ms since the epoch> <ms
// since the page's navigation>" (the page's own first contentful paint, as its
// performance timeline has it) once the page has painted, and ends.
// With --automation it accepts a WebDriver session (browser name
// "pennaroy-bench-bare-window") that drives its one view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

// Answers the first contentful paint as milliseconds since the epoch and
// since the page's navigation, or "" while the page has not painted yet.
constexpr const char* kFirstPaintScript =
    "(() => { const p = performance.getEntriesByType('paint')"
    ".find((e) => e.name === 'first-contentful-paint');"
    " return p ? `${performance.timeOrigin + p.startTime} ${p.startTime}` : ''; })()";

gboolean ask_first_paint(gpointer view);

void first_paint_answered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  char* text = value ? jsc_value_to_string(value) : nullptr;
  if (text && *text) {
    std::printf("first-paint %s\n", text);
    std::fflush(stdout);
    g_free(text);
    g_object_unref(value);
    gtk_main_quit();
    return;
  }
  g_free(text);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  // Not painted yet: ask again shortly (the poll itself is light).
  g_timeout_add(10, ask_first_paint, view);
}

gboolean ask_first_paint(gpointer view) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kFirstPaintScript, -1, nullptr,
                                      nullptr, nullptr, first_paint_answered, nullptr);
  return G_SOURCE_REMOVE;
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) ask_first_paint(view);
}

WebKitWebView* session_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "pennaroy-bench-bare-window");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(session_view), view);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool report_first_paint = argc > 1 && std::strcmp(argv[1], "--first-paint") == 0;
  bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(view));
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), view);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  if (report_first_paint) g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><html><head><title>Static</title></head><body>"
                            "<h1>A static page</h1><p>Nothing but this text.</p></body></html>",
                            nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
