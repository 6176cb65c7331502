// Link figures over a real pseudo-terminal pair: burst pacing, send() to the
// wire, a stop behind queued commands, a burst of responses, a response to its event
// (each latency with the machine's own floor beside it), and what an idle
// connection costs. Usage: link_bench [runs] (default 5).
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "figures.h"
#include "link/open_port.h"
#include "link/posix_serial_port.h"
#include "link/serial_worker.h"
#include "support/process_cpu.h"
#include "support/pty_pair.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::PtyPair;

double ms_between(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}
double ms_since(Clock::time_point start) { return ms_between(start, Clock::now()); }

void wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 5000);
}

// Hears the worker's listener: how many events were posted, and when the last was.
class EventCounter {
 public:
  void attach(SerialWorker& worker) {
    worker.set_listener([this] {
      {
        const std::lock_guard guard(mutex_);
        ++posted_;
        last_ = Clock::now();
      }
      changed_.notify_all();
    });
  }
  // Waits until `total` events have been posted; returns when the last came.
  Clock::time_point wait_for(std::size_t total) {
    std::unique_lock guard(mutex_);
    changed_.wait_for(guard, 10s, [&] { return posted_ >= total; });
    return last_;
  }
  std::size_t posted() {
    const std::lock_guard guard(mutex_);
    return posted_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t posted_ = 0;
  Clock::time_point last_;
};

struct Burst {
  double overhead_per_pass_ms;  // from the total time
  double median_gap_over_10ms;  // between consecutive frames on the wire
};

// 1000 gesture frames queued at once (directs would replace each other);
// the worker writes one per 10 ms.
Burst burst() {
  constexpr int frames = 1000;
  PtyPair pty;
  SerialWorker worker;
  worker.connect(open_port(pty.slave_path(), {}));
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) worker.send(CMD.at("rock"));
  std::vector<double> gaps;
  auto last = start;
  for (int i = 0; i < frames; ++i) {
    pty.read(4, 5s);
    const auto now = Clock::now();
    if (i > 0) gaps.push_back(ms_between(last, now) - 10);
    last = now;
  }
  return {(ms_between(start, last) - frames * 10.0) / frames, percentile(gaps, 0.5)};
}

// An idle, connected worker: send() to the first byte on the board side.
std::vector<double> send_to_wire_ms(int samples) {
  PtyPair pty;
  SerialWorker worker;
  worker.connect(open_port(pty.slave_path(), {}));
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

// 100 commands queued at once (gestures: slider steps would replace each
// other), the first on the wire, then a stop: the time from send_stop()
// until the stop frame reaches the board side.
std::vector<double> stop_behind_queued_ms(int samples) {
  PtyPair pty;
  SerialWorker worker;
  worker.connect(open_port(pty.slave_path(), {}));
  const std::uint8_t stop_id = CMD.at("stop");
  std::mt19937 rng(13);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    for (int step = 0; step < 100; ++step) worker.send(CMD.at("rock"));
    pty.read(4, 5s);  // the first is on the wire
    // Pressed at any moment of the 10 ms between two frames.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 10000));
    const auto start = Clock::now();
    worker.send_stop();
    for (;;) {  // frame by frame: AA id N payload check
      const Bytes head = pty.read(3, 5s);
      if (head.size() < 3) break;
      if (head[1] == stop_id) {
        latencies.push_back(ms_since(start));
        pty.read(1);
        break;
      }
      pty.read(head[2] + 1u);
    }
    pty.drain(30ms);
    worker.rx_queue.take_all();
  }
  return latencies;
}

// 300 responses written at once: the time until the last one is posted.
double responses_at_once_ms() {
  PtyPair pty;
  SerialWorker worker;
  EventCounter events;
  events.attach(worker);
  worker.connect(open_port(pty.slave_path(), {}));
  Bytes burst;
  for (int n = 0; n < 300; ++n) {
    const Bytes response = response_frame(static_cast<std::uint8_t>(n % 256), STATUS_OK);
    burst.insert(burst.end(), response.begin(), response.end());
  }
  const auto start = Clock::now();
  pty.write(burst);
  return ms_between(start, events.wait_for(300));
}

// A response written by the board at a random moment: until its event is
// posted (the listener runs right after the push).
std::vector<double> response_to_event_ms(int samples) {
  PtyPair pty;
  SerialWorker worker;
  EventCounter events;
  events.attach(worker);
  worker.connect(open_port(pty.slave_path(), {}));
  std::mt19937 rng(11);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 30));
    const std::size_t before = events.posted();
    const auto start = Clock::now();
    pty.write(Bytes{0xBB, 0x01, 0x00, 0x01});
    latencies.push_back(ms_between(start, events.wait_for(before + 1)));
  }
  return latencies;
}

// The machine's floor for the same: a thread asleep in poll on the port
// wakes, reads the 4 bytes and notes the time.
std::vector<double> response_floor_ms(int samples) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  std::mutex mutex;
  std::condition_variable seen;
  std::optional<Clock::time_point> read_at;
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      pollfd p{port.poll_fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      port.read(4);
      {
        const std::lock_guard guard(mutex);
        read_at = Clock::now();
      }
      seen.notify_one();
    }
  });
  std::mt19937 rng(11);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 30));
    const auto start = Clock::now();
    pty.write(Bytes{0xBB, 0x01, 0x00, 0x01});
    std::unique_lock guard(mutex);
    seen.wait_for(guard, 5s, [&] { return read_at.has_value(); });
    latencies.push_back(ms_between(start, *read_at));
    read_at.reset();
  }
  stop = true;
  reader.join();
  return latencies;
}

std::set<std::string> thread_ids() {
  std::set<std::string> ids;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ids.insert(entry->d_name);
    }
    ::closedir(dir);
  }
  return ids;
}

// Voluntary and involuntary context switches of one thread: each is a wake-up.
long long switches_of(const std::string& tid) {
  std::ifstream status("/proc/self/task/" + tid + "/status");
  long long total = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.find("ctxt_switches:") != std::string::npos) {
      total += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
  }
  return total;
}

struct Idle {
  double worker_wakeups_per_s;
  double cpu_percent;
};

// A connected worker with nothing to do, for `seconds`.
Idle idle_connected(int seconds) {
  PtyPair pty;
  SerialWorker worker;
  const std::set<std::string> before = thread_ids();
  worker.connect(open_port(pty.slave_path(), {}));
  std::string worker_tid;
  for (const std::string& tid : thread_ids()) {
    if (!before.contains(tid)) worker_tid = tid;
  }
  std::this_thread::sleep_for(200ms);  // past the start of the thread
  const long long switches = switches_of(worker_tid);
  const double cpu = testing::process_cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return {static_cast<double>(switches_of(worker_tid) - switches) / seconds,
          (testing::process_cpu_seconds() - cpu) / seconds * 100};
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<double> burst_mean, burst_median, wire50, wire99, floor50, floor99, stop50, at_once,
      rx50, rx99, rx_floor50, rx_floor99, wakeups, cpu;
  for (int r = 0; r < runs; ++r) {
    const Burst b = burst();
    burst_mean.push_back(b.overhead_per_pass_ms);
    burst_median.push_back(b.median_gap_over_10ms);
    const auto wire = send_to_wire_ms(300);
    wire50.push_back(percentile(wire, 0.5));
    wire99.push_back(percentile(wire, 0.99));
    const auto floor = wake_floor_ms(300);
    floor50.push_back(percentile(floor, 0.5));
    floor99.push_back(percentile(floor, 0.99));
    stop50.push_back(percentile(stop_behind_queued_ms(20), 0.5));
    at_once.push_back(responses_at_once_ms());
    const auto rx = response_to_event_ms(300);
    rx50.push_back(percentile(rx, 0.5));
    rx99.push_back(percentile(rx, 0.99));
    const auto rx_floor = response_floor_ms(300);
    rx_floor50.push_back(percentile(rx_floor, 0.5));
    rx_floor99.push_back(percentile(rx_floor, 0.99));
    const Idle idle = idle_connected(5);
    wakeups.push_back(idle.worker_wakeups_per_s);
    cpu.push_back(idle.cpu_percent);
  }
  print_figure("burst_overhead_per_pass_mean", burst_mean, "ms");
  print_figure("burst_overhead_per_pass_median", burst_median, "ms");
  print_figure("send_to_wire_p50", wire50, "ms");
  print_figure("send_to_wire_p99", wire99, "ms");
  print_figure("machine_wake_floor_p50", floor50, "ms");
  print_figure("machine_wake_floor_p99", floor99, "ms");
  print_figure("stop_behind_100_queued_to_wire_median", stop50, "ms");
  print_figure("responses_300_at_once_all_posted", at_once, "ms");
  print_figure("response_to_event_p50", rx50, "ms");
  print_figure("response_to_event_p99", rx99, "ms");
  print_figure("machine_response_floor_p50", rx_floor50, "ms");
  print_figure("machine_response_floor_p99", rx_floor99, "ms");
  print_figure("idle_worker_wakeups", wakeups, "per s");
  print_figure("idle_connected_cpu", cpu, "%");
  return 0;
}
