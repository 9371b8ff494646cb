#include "window_print.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace pennaroy::app {

namespace {

// Test build: a print goes straight to a PDF file on US Letter in landscape
// with half-inch margins, without the dialog, so a test can look at what the
// page prints. (A page under WebDriver automation does not get the print
// dialog from its own print function.)
void print_view_to_file(WebKitWebView* view, const std::string& target) {
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  GtkPageSetup* page = gtk_page_setup_new();
  GtkPaperSize* letter = gtk_paper_size_new(GTK_PAPER_NAME_LETTER);
  gtk_page_setup_set_paper_size(page, letter);
  gtk_paper_size_free(letter);
  gtk_page_setup_set_orientation(page, GTK_PAGE_ORIENTATION_LANDSCAPE);
  for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin,
                   gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin}) {
    set(page, 0.5, GTK_UNIT_INCH);
  }
  WebKitPrintOperation* direct = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(direct, settings);
  webkit_print_operation_set_page_setup(direct, page);
  g_signal_connect(
      direct, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
        std::fprintf(stderr, "pennaroy: printing to a file failed: %s\n", error->message);
      }),
      nullptr);
  // Once written, the page is told the print is over, as the dialog's print does.
  g_signal_connect(
      direct, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer web_view) {
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web_view),
                                            "window.dispatchEvent(new Event('afterprint'))", -1,
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        g_object_unref(operation);
      }),
      view);
  webkit_print_operation_print(direct);
  g_object_unref(settings);
  g_object_unref(page);
}

}  // namespace

Status GtkWindowHandle::print() {
  if (print_to_file_) {
    const std::string target = print_to_file_();
    if (!target.empty()) {
      print_view_to_file(view_, target);
      return {};
    }
  }
  // The page's own print function: it opens the print dialog and fires the
  // page's before- and after-print events. Answered once handed over.
  webkit_web_view_evaluate_javascript(view_, "window.print()", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return {};
}

}  // namespace pennaroy::app
