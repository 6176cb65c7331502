// Link figures over a real pseudo-terminal pair: burst throughput, the time
// from send() to the wire, and the time from a response on the wire to its
// event. Usage: link_bench [runs] (default 5).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "figures.h"
#include "link/posix_serial_port.h"
#include "link/response_reader.h"
#include "link/serial_worker.h"
#include "support/pty_pair.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::PtyPair;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 5000);
}

struct Burst {
  double overhead_per_pass_ms;  // from the total time
  double median_gap_over_10ms;  // between consecutive frames on the wire
};

// 1000 direct frames queued at once; the worker writes one per pass.
Burst burst() {
  constexpr int frames = 1000;
  PtyPair pty;
  SerialWorker worker;
  worker.connect(pty.slave_path());
  const Bytes payload(8, 90);
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) worker.send(CMD.at("direct"), payload);
  std::vector<double> gaps;
  auto last = start;
  for (int i = 0; i < frames; ++i) {
    pty.read(12, 5s);
    const auto now = Clock::now();
    if (i > 0) gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count() - 10);
    last = now;
  }
  const double total = std::chrono::duration<double, std::milli>(last - start).count();
  return {(total - frames * 10.0) / frames, percentile(gaps, 0.5)};
}

// An idle, connected worker: send() to the first byte on the board side.
std::vector<double> send_to_wire_ms(int samples) {
  PtyPair pty;
  SerialWorker worker;
  worker.connect(pty.slave_path());
  std::mt19937 rng(7);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    // Past the 10 ms pause that follows a write, so the worker is idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(12 + rng() % 20));
    const auto start = Clock::now();
    worker.send(CMD.at("rock"));
    wait_readable(pty.master_fd());
    latencies.push_back(ms_since(start));
    pty.read(4);
  }
  return latencies;
}

// What the machine itself allows for send-to-wire: one thread wakes another
// through a condition variable, which writes 4 bytes to the pty, and the
// board side wakes from poll. Same spacing as above, no worker involved.
std::vector<double> wake_floor_ms(int samples) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  std::mutex mutex;
  std::condition_variable wake;
  bool go = false;
  bool stop = false;
  std::thread writer([&] {
    for (;;) {
      std::unique_lock guard(mutex);
      wake.wait(guard, [&] { return go || stop; });
      if (stop) return;
      go = false;
      guard.unlock();
      port.write(Bytes{0xAA, 0x01, 0x00, 0x01});
    }
  });
  std::mt19937 rng(7);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(12 + rng() % 20));
    const auto start = Clock::now();
    {
      const std::lock_guard guard(mutex);
      go = true;
    }
    wake.notify_one();
    wait_readable(pty.master_fd());
    latencies.push_back(ms_since(start));
    pty.read(4);
  }
  {
    const std::lock_guard guard(mutex);
    stop = true;
  }
  wake.notify_one();
  writer.join();
  return latencies;
}

// The board writes a response at a random moment; time until the RX event.
// The worker looks for responses once per pass, so most of this is its own
// waits (up to 50 ms for a command plus 10 ms of sleep).
std::vector<double> response_to_event_ms(int samples) {
  PtyPair pty;
  SerialWorker worker;
  worker.connect(pty.slave_path());
  std::mt19937 rng(11);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 60));
    const auto start = Clock::now();
    pty.write(Bytes{0xBB, 0x01, 0x00, 0x01});
    while (!worker.rx_queue.try_pop()) std::this_thread::sleep_for(20us);
    latencies.push_back(ms_since(start));
  }
  return latencies;
}

// The excess over those waits: a response already on the wire, from the
// board's write to the frame the read step returns.
std::vector<double> read_step_excess_ms(int samples) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    const auto start = Clock::now();
    pty.write(Bytes{0xBB, 0x01, 0x00, 0x01});
    while (read_responses(port).empty()) {
    }
    latencies.push_back(ms_since(start));
  }
  return latencies;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<double> floor50, floor99;
  std::vector<double> burst_mean, burst_median, wire50, wire99, rx50, rx99, excess50, excess99;
  for (int r = 0; r < runs; ++r) {
    const Burst b = burst();
    burst_mean.push_back(b.overhead_per_pass_ms);
    burst_median.push_back(b.median_gap_over_10ms);
    const auto wire = send_to_wire_ms(1000);
    wire50.push_back(percentile(wire, 0.5));
    wire99.push_back(percentile(wire, 0.99));
    const auto floor = wake_floor_ms(1000);
    floor50.push_back(percentile(floor, 0.5));
    floor99.push_back(percentile(floor, 0.99));
    const auto rx = response_to_event_ms(200);
    rx50.push_back(percentile(rx, 0.5));
    rx99.push_back(percentile(rx, 0.99));
    const auto excess = read_step_excess_ms(1000);
    excess50.push_back(percentile(excess, 0.5));
    excess99.push_back(percentile(excess, 0.99));
  }
  print_figure("burst_overhead_per_pass_mean", burst_mean, "ms");
  print_figure("burst_overhead_per_pass_median", burst_median, "ms");
  print_figure("send_to_wire_p50", wire50, "ms");
  print_figure("send_to_wire_p99", wire99, "ms");
  print_figure("machine_wake_floor_p50", floor50, "ms");
  print_figure("machine_wake_floor_p99", floor99, "ms");
  print_figure("response_to_event_p50", rx50, "ms");
  print_figure("response_to_event_p99", rx99, "ms");
  print_figure("response_excess_over_waits_p50", excess50, "ms");
  print_figure("response_excess_over_waits_p99", excess99, "ms");
  return 0;
}
