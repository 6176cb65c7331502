/*
 * Words exit codes for messages and for --help from the single EXIT_CODES table, so an entry added
 * there shows in both.
 */
#include "ctl/exit_codes.h"

namespace quenvaro::ctl {

std::string exit_meaning(int exit_code) {
  for (const ExitMeaning& e : EXIT_CODES) {
    if (code(e.code) == exit_code) return e.meaning;
  }
  // A code above 128 that is not in the table is read as 128 plus a signal: 130 gives "stopped by
  // signal 2".
  if (exit_code > 128) return "stopped by signal " + std::to_string(exit_code - 128);
  return "exit code " + std::to_string(exit_code);
}

std::string exit_code_table() {
  std::string text;
  for (const ExitMeaning& e : EXIT_CODES) {
    std::string number = std::to_string(code(e.code));
    // Pads the number to five columns so the meanings line up: "3" becomes "3    ".
    number.resize(5, ' ');
    text += "  " + number + e.meaning + "\n";
  }
  text += "  128+N after signal N (130 after Ctrl-C), the stop written first;\n";
  text += "       141 also when standard output was closed\n";
  return text;
}

}  // namespace quenvaro::ctl
