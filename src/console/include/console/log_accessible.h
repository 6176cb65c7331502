// What screen readers get of the log: its text, read-only, with the
// selection and the caret of the view. Offsets are into the view's
// accessible window (log_window.h): the whole log until it passes 2^30
// characters, then its tail. Every query costs what it returns: a range of
// text is sliced from the lines it covers, a line (textAtOffset and its
// neighbours) is found by binary search, and characters, words and
// sentences are found by Qt's own rules in the few lines around the offset,
// never in a copy of the whole text.
#pragma once

namespace quenvaro::console {

// Makes every LogView answer screen readers; idempotent.
void install_log_accessible();

}  // namespace quenvaro::console
