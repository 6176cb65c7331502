// A hand on another machine: a response on the wire to its link event,
// through ser2net over loopback, raw and with RFC 2217, beside the direct
// pseudo-terminal path in the same run. ser2net serves the same
// pseudo-terminal the direct path opens. Usage: network_bench [runs]
// (default 5).
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "figures.h"
#include "link/open_port.h"
#include "link/serial_worker.h"
#include "support/pty_pair.h"
#include "support/ser2net_process.h"
#include "support/temp_dir.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::PtyPair;

// Posted events, counted on the worker's listener.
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

// The board writes a response at a random moment: until its event is posted.
std::vector<double> response_to_event_ms(PtyPair& pty, const std::string& port, int samples) {
  SerialWorker worker;
  EventCounter events;
  events.attach(worker);
  // ser2net turns a new client away while it still closes the device
  // after the last one: ask again.
  for (int attempt = 0;; ++attempt) {
    try {
      worker.connect(open_port(port, {}));
      break;
    } catch (const SerialError&) {
      if (attempt == 20) throw;
      std::this_thread::sleep_for(100ms);
    }
  }
  std::mt19937 rng(11);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 30));
    const std::size_t before = events.posted();
    const auto start = Clock::now();
    pty.write(Bytes{0xBB, 0xFF, 0x00, 0xFF});  // two bytes that RFC 2217 doubles
    latencies.push_back(
        std::chrono::duration<double, std::milli>(events.wait_for(before + 1) - start).count());
  }
  worker.disconnect();
  return latencies;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  struct Path {
    const char* name;
    std::vector<double> p50{}, p99{}, added50{};
  };
  std::vector<Path> paths = {{"direct_pty"}, {"ser2net_raw"}, {"ser2net_rfc2217"}};
  for (int r = 0; r < runs; ++r) {
    PtyPair pty;
    quenvaro::testing::TempDir dir;
    quenvaro::testing::Ser2netProcess ser2net(dir.path(), pty.slave_path());
    const std::vector<std::string> ports = {pty.slave_path(), ser2net.raw_url(),
                                            ser2net.rfc2217_url()};
    double direct50 = 0;
    for (std::size_t p = 0; p < paths.size(); ++p) {
      const std::vector<double> latencies = response_to_event_ms(pty, ports[p], 300);
      const double p50 = percentile(latencies, 0.5);
      if (p == 0) direct50 = p50;
      paths[p].p50.push_back(p50);
      paths[p].p99.push_back(percentile(latencies, 0.99));
      paths[p].added50.push_back(p50 - direct50);
    }
  }
  for (const Path& p : paths) {
    print_figure(std::string("response_to_event_") + p.name + "_p50", p.p50, "ms");
    print_figure(std::string("response_to_event_") + p.name + "_p99", p.p99, "ms");
    if (p.name != paths[0].name) {
      print_figure(std::string("added_over_direct_") + p.name + "_p50", p.added50, "ms");
    }
  }
  return 0;
}
