// hand_ctl's exit codes: the one table, which --help prints.
#pragma once

#include <array>
#include <string>

namespace quenvaro::ctl {

enum class Exit : int {
  Done = 0,        // done as asked
  Usage = 2,       // the command line or the sequence is wrong; nothing was opened
  CannotOpen = 3,  // the port cannot be opened, or there is no port to choose
  NoAnswer = 4,    // the board did not answer in time
  Refused = 5,     // the board refused a command (无效命令, 参数错误, 忙)
  NotDone = 6,     // no 完成 before the timeout; the hand is stopped first
  LinkLost = 7,    // the link was lost, or a frame could not be written
};

struct ExitMeaning {
  Exit code;
  const char* meaning;
};

inline constexpr auto EXIT_CODES = std::to_array<ExitMeaning>({
    {Exit::Done, "done as asked"},
    {Exit::Usage, "usage: a wrong command line, sequence or request (nothing sent)"},
    {Exit::CannotOpen, "the port cannot be opened, or none (or several) to choose from"},
    {Exit::NoAnswer, "the board did not answer in time"},
    {Exit::Refused, "the board refused a command (无效命令, 参数错误 or 忙, printed)"},
    {Exit::NotDone, "no 完成 before the timeout (the stop written first)"},
    {Exit::LinkLost, "the link was lost"},
});

// After signal N the exit code is 128 + N (130 after SIGINT); a closed
// standard output ends a run as SIGPIPE would (141).
constexpr int exit_after_signal(int signal) { return 128 + signal; }

constexpr int code(Exit e) { return static_cast<int>(e); }

// The meaning of an exit code as the table (or the signal) words it.
std::string exit_meaning(int exit_code);

// The table as --help shows it, one "  N  meaning" line each, signals last.
std::string exit_code_table();

}  // namespace quenvaro::ctl
