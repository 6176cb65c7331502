// Which port hand_ctl opens: the one asked for (-p), or the one present.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvaro::ctl {

// No port asked for and not exactly one present (what() lists those
// present), or a published board asked for that is not there (what() lists
// the boards published).
class NoPortChoice : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `requested` as a path when it has a '/' ("/dev/ttyUSB0", "./board"); a
// bare name as a board published in `ports_dir` ("hand-sim-4242") when one
// is there, else as a device in /dev ("ttyUSB0"). A bare name that is
// neither, or whose publisher has ended, and that has a board's form
// (<prefix>-<pid>) or is the prefix of a published board's name, is
// NoPortChoice: "no published board named robot-19746 (is its bridge or
// simulator running?); published:" and the names, or "; none is
// published". Empty: the only port in `present` (as ports::list_ports() gives
// them), else NoPortChoice.
std::string choose_port(const std::string& requested, const std::vector<std::string>& present,
                        const std::filesystem::path& ports_dir);

}  // namespace quenvaro::ctl
