// What screen readers get of the log: its text, read-only, with the
// selection and the caret of the view.
#pragma once

namespace quenvaro::console {

// Makes every LogView answer screen readers; idempotent.
void install_log_accessible();

}  // namespace quenvaro::console
