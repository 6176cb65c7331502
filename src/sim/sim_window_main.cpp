/*
 * Starts the windowed board: it parses the options Qt leaves over, installs the stop handlers,
 * starts the host, prints the published path and runs the event loop until the window closes.
 */
#include "sim/sim_window_main.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/options.h"
#include "sim/sim_host.h"
#include "sim/sim_window.h"
#include "sim/stop_signal.h"

namespace quenvaro::sim {

int run_window(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt has taken its own arguments out by now.
  std::vector<std::string> words;
  const QStringList args = QCoreApplication::arguments();
  // Starts at 1 to skip the program name.
  for (qsizetype i = 1; i < args.size(); ++i) words.push_back(args[i].toStdString());
  // The views point into words, which lives until the function returns.
  const std::vector<std::string_view> views(words.begin(), words.end());
  const SimOptions options = parse_options(views);

  // Installed before the host exists, so a stop signal no longer ends the process at once and the
  // host's destructor can still run.
  install_stop_handlers();
  SimHost host(options);
  std::printf("%s\n", host.published_path().c_str());
  std::fflush(stdout);

  SimWindow window(host, options.faults);
  window.resize(1000, 720);
  window.show();
  return QApplication::exec();
}

}  // namespace quenvaro::sim
