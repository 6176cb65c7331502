#include "sim/window/windowed.h"

#include <QApplication>
#include <cstdio>

#include "icon/hand_icon.h"
#include "sim/io/options.h"
#include "sim/io/signals.h"
#include "sim/io/sim_host.h"
#include "sim/window/sim_window.h"

namespace quenvaro::sim {

int run_window(int argc, char** argv, const SimOptions& options) {
  // Before the application starts its threads, so that they inherit the blocked set.
  watch_signals(false);
  QApplication app(argc, argv);
  QApplication::setWindowIcon(hand_icon());
  SimHost host(options);
  std::printf("%s\n", host.published_path().c_str());
  std::fflush(stdout);

  SimWindow window(host, options.faults);
  window.show();
  return QApplication::exec();
}

}  // namespace quenvaro::sim
