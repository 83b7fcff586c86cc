// tarvik: answers two questions about its built-in list of foltages and prints two lines.

#include "input.h"
#include "report.h"
#include "rt/start.h"

int main() {
  return rt::start(tarvik::backtrace_variable, [] { tarvik::report(tarvik::input()); });
}
