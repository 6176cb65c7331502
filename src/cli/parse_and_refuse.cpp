/*
 * Parses with CLI11 and turns its parse errors into std::invalid_argument; also prints the usage
 * refusal and the version line.
 */
#include "cli/parse_and_refuse.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace quenvaro::cli {

void parse(CLI::App& app, std::vector<std::string> args) {
  // The vector overload of CLI11's parse consumes arguments from the end, so the reversal keeps
  // command-line order.
  std::reverse(args.begin(), args.end());  // CLI11 takes them from the back
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    throw std::invalid_argument(e.what());
  }
}

int refuse(std::string_view program, std::string_view reason) {
  std::fprintf(stderr, "%.*s: %.*s (see %.*s --help)\n", static_cast<int>(program.size()),
               program.data(), static_cast<int>(reason.size()), reason.data(),
               static_cast<int>(program.size()), program.data());
  return EXIT_USAGE;
}

int print_version(std::string_view program) {
  std::printf("%.*s %s\n", static_cast<int>(program.size()), program.data(), QUENVARO_VERSION);
  return 0;
}

}  // namespace quenvaro::cli
