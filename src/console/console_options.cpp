/*
 * Reads hand_gui's command line with CLI11 after Qt's options are removed. It answers --help or
 * --version itself and refuses anything else; nullopt means the window should open.
 */
#include "console/console_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <stdexcept>

#include "cli/parse_and_refuse.h"
#include "cli/qt_arguments.h"

namespace quenvaro::console {

namespace {
constexpr const char* USAGE = R"(Usage: hand_gui [Qt options]

Opens the console of the Quenvaro dexterous hand. It takes no options of its
own besides these two, and accepts the options every Qt program does, such
as -platform NAME. See man hand_gui for the window and its ports.

  -h, --help        this text
  --version         the version
)";
}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv) {
  bool help = false;
  bool version = false;
  CLI::App app("hand_gui");
  // With CLI11's help flag off, -h and --help are plain flags, so USAGE is printed rather than
  // CLI11's help.
  app.set_help_flag();
  app.add_flag("-h,--help", help)->disable_flag_override();
  app.add_flag("--version", version)->disable_flag_override();
  try {
    quenvaro::cli::parse(app, quenvaro::cli::without_qt_options(argc, argv));
  } catch (const std::invalid_argument& e) {
    return quenvaro::cli::refuse("hand_gui", e.what());
  }
  // Help is checked first, so "--help --version" prints only the usage.
  if (help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (version) {
    std::printf("hand_gui %s\n", QUENVARO_VERSION);
    return 0;
  }
  return std::nullopt;
}

}  // namespace quenvaro::console
