// The signals the simulator answers. Ctrl-C, SIGTERM, a closed terminal
// (SIGHUP) and Ctrl-\ (SIGQUIT) ask it to end cleanly, so that what it
// published is removed on the way out. SIGUSR1 and SIGUSR2 switch the board
// faults 不应答 and 断开 of a headless board on and off, so that a test or a
// shell can do what the window's switches do.
#pragma once

namespace quenvaro::sim {

// Installs the handlers for the four stop signals (without SA_RESTART, so a
// blocking poll returns early). Call once, before the loop.
void install_stop_handlers();

// Whether one of those signals has arrived. Safe from any thread.
bool stop_requested();

// Installs the handlers for SIGUSR1 and SIGUSR2. Call once, before the loop.
void install_fault_signal_handlers();

// Whether SIGUSR1 (不应答) or SIGUSR2 (断开) asked for a switch an odd number
// of times since the last call. Safe from any thread.
bool take_silent_switch();
bool take_hang_up_switch();

}  // namespace quenvaro::sim
