// The name of the program's one thread, as diagnostics show it. The process name that ps and
// /proc/self/comm show is left alone: users expect to find the program under its own name.
#pragma once

#include <string_view>

namespace rt {

/// Records `name` (a string that lives for the whole run) as the thread's name.
void name_thread(std::string_view name);

/// The name recorded last, or "<unnamed>" before the start-up code has named the thread.
std::string_view thread_name();

}  // namespace rt
