// The system's text for an errno.
#pragma once

#include <string>

namespace quenvaro {

// The system's text, as strerror gives it. Safe to call from any thread,
// unlike strerror, whose buffer is shared; the worker thread and the GUI
// thread both report system errors.
std::string error_text(int err);

}  // namespace quenvaro
