// Entry point: one window, one console, the event loop until it is closed.
#include <QApplication>
#include <QWidget>

#include "console/hand_gui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  // Declared after app and window, so destroyed before them: the worker's
  // thread is stopped while Qt is still alive.
  HandGUI gui(&window);
  window.show();
  return QApplication::exec();
}
