// Pennaroy: the program's entry.
#include "window.h"

int main(int argc, char** argv) { return pennaroy::app::run(argc, argv, {}); }
