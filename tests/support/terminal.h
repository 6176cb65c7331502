// Someone's terminal in its ordinary (cooked) mode: a console that took it
// for a board would switch it to raw mode and write into it.
#pragma once

#include <termios.h>

#include <string>

namespace quenvaro::testing {

class Terminal {
 public:
  Terminal();  // throws std::runtime_error
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  const std::string& slave_path() const { return slave_path_; }

  // Settings as they were, and nothing written to it.
  bool untouched() const;
  // The settings as they were (nothing written is not asked).
  bool settings_as_before() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  termios before_{};
};

}  // namespace quenvaro::testing
