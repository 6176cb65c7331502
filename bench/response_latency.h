// Response on the wire -> its log line through the real window, and the
// machine's own floor for the same path, as lists of samples in ms.
#pragma once

#include <vector>

class QWidget;

namespace quenvaro::bench {

// A pseudo-terminal plays the board: each sample is one response written
// on its side until the log has grown by its line. Needs a QApplication.
std::vector<double> response_to_log_ms(int samples);

// The same path without the console: a thread woken by the bytes on the
// pty wakes the GUI thread through an eventfd and a QSocketNotifier.
std::vector<double> response_floor_ms(int samples);

}  // namespace quenvaro::bench
