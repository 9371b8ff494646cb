#pragma once
// Printing the page: the page's own print function, or, in the test build,
// straight to a PDF file.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "access/state.h"

namespace pennaroy::app {

class GtkWindowHandle : public WindowHandle {
 public:
  GtkWindowHandle(WebKitWebView* view, std::function<std::string()> print_to_file)
      : view_(view), print_to_file_(std::move(print_to_file)) {}
  Status print() override;

 private:
  WebKitWebView* view_;
  std::function<std::string()> print_to_file_;
};

}  // namespace pennaroy::app
