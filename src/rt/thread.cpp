#include "rt/thread.h"

namespace rt {
namespace {

std::string_view recorded = "<unnamed>";

}  // namespace

void name_thread(std::string_view name) { recorded = name; }

std::string_view thread_name() { return recorded; }

}  // namespace rt
