// The signals the simulator answers. Ctrl-C, SIGTERM, a closed terminal
// (SIGHUP) and Ctrl-\ (SIGQUIT) ask it to end cleanly, so that what it
// published is removed on the way out. SIGUSR1 and SIGUSR2 switch the board
// faults 不应答 and 断开 of a headless board on and off, so that a test or a
// shell can do what the window's switches do.
//
// They are blocked and read from a signalfd rather than caught: nothing runs
// in a handler, a signal wakes the loop's poll at once, and none can be lost
// between a look at a flag and the poll (nor to ThreadSanitizer, which
// delays handlers).
#pragma once

namespace quenvaro::sim {

// Blocks the four stop signals, and with `fault_switches` SIGUSR1 and
// SIGUSR2 too, and opens the descriptor they are read from. Call once,
// before any thread starts: threads inherit the blocked set.
void watch_signals(bool fault_switches);

// Readable while a watched signal is pending.
int signal_fd();

// Whether a stop signal has arrived. Safe from any thread.
bool stop_requested();

// Whether SIGUSR1 (不应答) or SIGUSR2 (断开) asked for a switch an odd number
// of times since the last call. Safe from any thread.
bool take_silent_switch();
bool take_hang_up_switch();

}  // namespace quenvaro::sim
