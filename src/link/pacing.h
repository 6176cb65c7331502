#pragma once

#include <chrono>

namespace quenvaro {

// Sleeps for `duration` and wakes close to its end. A plain sleep wakes up
// late by the scheduler's latency (tens to hundreds of microseconds on a
// virtual machine), which would add itself to every frame of a burst; so this
// sleeps until shortly before the end and yields for the rest, which costs a
// few percent of a core only while frames are being written.
void precise_sleep(std::chrono::steady_clock::duration duration);

}  // namespace quenvaro
