// The list text that the program answers its questions about.
#pragma once

#include <string_view>

namespace tarvik {

/// The built-in list text, embedded byte for byte when the program is built.
std::string_view input();

}  // namespace tarvik
