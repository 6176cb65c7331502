// hand_gui's command line: --help and --version answer without opening the
// window, anything else but Qt's own options is refused.
#pragma once

#include <optional>

namespace quenvaro::console {

// The exit code when the program is to end at once (0 after --help or
// --version, 2 after an option it does not know, the text printed), or
// nothing to go on and open the window.
std::optional<int> answer_command_line(int argc, const char* const* argv);

}  // namespace quenvaro::console
