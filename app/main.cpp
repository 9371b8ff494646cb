// Pennaroy: the program's entry.
#include "startup_failure.h"
#include "window.h"

// Runs the window, and shows the start-up failure notice on a nonzero status.
int main(int argc, char** argv) {
  const int status = pennaroy::app::run(argc, argv, {});
  if (status != 0) pennaroy::app::show_startup_failure();
  return status;
}
