// Figures for the benchmarks: medians over repeated runs, printed as
// "name: value unit (min .. max, n runs)".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace quenvaro::bench {

inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index =
      static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
  return values[std::min(index, values.size() - 1)];
}

// `counted` names what the values are of: runs, or samples within one run.
inline void print_figure(const std::string& name, const std::vector<double>& runs, const char* unit,
                         const char* counted = "runs") {
  if (runs.empty()) {
    std::printf("%s: none measured\n", name.c_str());
    return;
  }
  const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
  std::printf("%s: %.4g %s (min %.4g, max %.4g, %zu %s)\n", name.c_str(), percentile(runs, 0.5),
              unit, *lo, *hi, runs.size(), counted);
  std::fflush(stdout);
}

}  // namespace quenvaro::bench
