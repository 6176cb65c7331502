// A hand on another machine, seen in the console: a response written by the
// board to its line in the console's log, through `hand_ctl bridge` to
// ser2net over loopback (raw and RFC 2217), beside the console on the
// board's pseudo-terminal directly, in the same run. ser2net serves the
// pseudo-terminal the direct path opens; the direct path goes first, while
// nothing else has it open.
// Usage: bridge_log_bench [runs] (default 5)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QApplication>

#include "figures.h"
#include "response_latency.h"
#include "support/built_programs.h"
#include "support/ctl_process.h"
#include "support/ser2net_process.h"
#include "support/temp_dir.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;

constexpr int SAMPLES = 200;

// The port a bridge published, from its "bridge: URL published as PATH"
// line; empty when none came within 10 s.
std::string published_port(const testing::CtlProcess& bridge) {
  const std::string marker = " published as ";
  for (int waited = 0; waited < 10'000; waited += 20) {
    const std::string out = bridge.out();
    const auto at = out.find(marker);
    const auto end = out.find('\n', at);
    if (at != std::string::npos && end != std::string::npos) {
      return out.substr(at + marker.size(), end - at - marker.size());
    }
    std::this_thread::sleep_for(20ms);
  }
  return {};
}

// Through a bridge to `url`: the samples, empty when it did not come up.
std::vector<double> through_bridge(testing::PtyPair& board, const testing::TempDir& runtime,
                                   const std::string& url) {
  testing::CtlProcess bridge(testing::hand_ctl_path(), runtime.path(),
                             {"bridge", url, "--name", "bench"});
  const std::string port = published_port(bridge);
  if (port.empty()) {
    std::fprintf(stderr, "bridge_log_bench: the bridge to %s published nothing: %s\n", url.c_str(),
                 bridge.err().c_str());
    return {};
  }
  std::vector<double> latencies = response_to_log_ms(board, port, SAMPLES);
  bridge.signal(SIGTERM);
  bridge.wait();
  return latencies;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  // The bridges publish here, and the console checks their links here; set
  // before Qt and any console (and its worker) exist.
  const quenvaro::testing::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  const QApplication app(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  struct Path {
    std::string name;
    std::vector<double> p50{}, p99{}, added50{};
  };
  std::vector<Path> paths = {{"direct_pty"}, {"bridge_ser2net_raw"}, {"bridge_ser2net_rfc2217"}};
  for (int r = 0; r < runs; ++r) {
    quenvaro::testing::PtyPair board;
    const std::vector<double> direct = response_to_log_ms(board, board.slave_path(), SAMPLES);
    const quenvaro::testing::TempDir dir;
    const quenvaro::testing::Ser2netProcess ser2net(dir.path(), board.slave_path());
    const std::vector<std::vector<double>> samples = {
        direct, through_bridge(board, runtime, ser2net.raw_url()),
        through_bridge(board, runtime, ser2net.rfc2217_url())};
    for (std::size_t p = 0; p < paths.size(); ++p) {
      if (samples[p].empty() || direct.empty()) continue;
      const double p50 = percentile(samples[p], 0.5);
      paths[p].p50.push_back(p50);
      paths[p].p99.push_back(percentile(samples[p], 0.99));
      paths[p].added50.push_back(p50 - percentile(direct, 0.5));
    }
  }
  for (const Path& p : paths) {
    print_figure("response_to_log_" + p.name + "_p50", p.p50, "ms");
    print_figure("response_to_log_" + p.name + "_p99", p.p99, "ms");
    if (p.name != paths[0].name) {
      print_figure("log_added_over_direct_" + p.name + "_p50", p.added50, "ms");
    }
  }
  return 0;
}
