// tarvik: answers two questions about its built-in list of foltages and prints two lines.

#include "input.h"
#include "report.h"
#include "rt/start.h"

int main(int argc, char** argv) {
  return rt::start(argc, argv, [] { tarvik::report(tarvik::input()); });
}
