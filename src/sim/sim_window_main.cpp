#include "sim/sim_window_main.h"

#include <QApplication>
#include <QWidget>

namespace quenvaro::sim {

int run_window(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.show();
  return QApplication::exec();
}

}  // namespace quenvaro::sim
