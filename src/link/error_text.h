// The system's text for an errno value, as strerror gives it.
#pragma once

#include <string>

namespace quenvaro {

// Safe to call from any thread, unlike strerror, whose buffer is shared;
// the worker thread and the GUI thread both report system errors.
std::string error_text(int err);

}  // namespace quenvaro
