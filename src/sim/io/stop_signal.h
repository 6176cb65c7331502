// Ctrl-C, SIGTERM, a closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT) ask the
// simulator to end cleanly, so that what it published is removed on the way
// out.
#pragma once

namespace quenvaro::sim {

// Installs the handlers for those four (without SA_RESTART, so a
// blocking poll returns early). Call once, before the loop.
void install_stop_handlers();

// Whether one of those signals has arrived. Safe from any thread.
bool stop_requested();

}  // namespace quenvaro::sim
