#include "thread.h"

namespace rt {
namespace {

// Set by the start-up code before any handler is installed and never changed after, so the fault
// handler reads a settled value; a view of a string that lives for the whole run.
constinit std::string_view recorded = "<unnamed>";

}  // namespace

void name_thread(std::string_view name) { recorded = name; }

std::string_view thread_name() { return recorded; }

}  // namespace rt
