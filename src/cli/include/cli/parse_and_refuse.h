// What both programs do with a command line CLI11 has parsed: refusing it
// with a message that names the option, before any window opens, and
// answering --version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace CLI {  // NOLINT(readability-identifier-naming): CLI11's own name
class App;
}

namespace quenvaro::cli {

// Exit code for a command line the program cannot use.
inline constexpr int EXIT_USAGE = 2;

// Parses `args` (the program name and Qt's options already taken out) with
// `app`. The app's help flag should be the program's own (set_help_flag()
// off): each program prints its own usage. Throws std::invalid_argument with
// CLI11's text, which names the option, when an option is unknown, lacks its
// value or has a value it cannot take.
void parse(CLI::App& app, std::vector<std::string> args);

// Prints "<program>: <reason> (see <program> --help)" on stderr and returns
// EXIT_USAGE.
int refuse(std::string_view program, std::string_view reason);

// Prints "<program> <version>" and a newline on stdout, the answer of every
// program to --version, and returns 0.
int print_version(std::string_view program);

}  // namespace quenvaro::cli
