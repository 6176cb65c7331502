// Response on the wire -> its log line through the real window, and the
// machine's own floor for the same path, as lists of samples in ms.
#pragma once

#include <string>
#include <vector>

#include "support/pty_pair.h"

namespace quenvaro::bench {

// A pseudo-terminal plays the board: the console connects to `port` (the
// pty's own slave, or what leads to it, as a bridge's published port) and
// each sample is one response written on the board's side until the log
// has grown by its line. Empty when the console did not connect. Needs a
// QApplication.
std::vector<double> response_to_log_ms(testing::PtyPair& board, const std::string& port,
                                       int samples);

// The same path without the console: a thread woken by the bytes on the
// pty wakes the GUI thread through an eventfd and a QSocketNotifier.
std::vector<double> response_floor_ms(int samples);

}  // namespace quenvaro::bench
