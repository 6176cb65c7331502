// A careless or hostile neighbour on the line: the same byte written as fast
// as the line takes it, for tests and benchmarks of the simulated board.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quenvaro::testing {

// Writes `byte` into fd for `how_long`, never blocking for more than a few
// milliseconds at a time; returns how many bytes went in. fd stays as it was
// (blocking or not).
std::size_t flood(int fd, std::uint8_t byte, std::chrono::milliseconds how_long);

}  // namespace quenvaro::testing
