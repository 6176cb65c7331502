// Qt's own options (-platform offscreen, -style=fusion, --reverse, ...),
// which QApplication takes out of the command line itself.
#pragma once

#include <string>
#include <vector>

namespace quenvaro::cli {

// The arguments after the program name without Qt's own options and their
// values: what the program has to understand itself.
std::vector<std::string> without_qt_options(int argc, const char* const* argv);

}  // namespace quenvaro::cli
