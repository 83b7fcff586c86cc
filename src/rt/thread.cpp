#include "thread.h"

namespace rt {
namespace {

// Set by the start-up code once the fault handler is installed, before the program runs, so a
// fault in between finds "<unnamed>"; a view of a string that lives for the whole run.
constinit std::string_view recorded = "<unnamed>";

}  // namespace

void name_thread(std::string_view name) { recorded = name; }

std::string_view thread_name() { return recorded; }

}  // namespace rt
