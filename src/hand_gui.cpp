// Entry point: one window, one console, the event loop until it is closed.
#include <QApplication>
#include <QWidget>

#include "console/command_line.h"
#include "console/hand_gui.h"
#include "icon/hand_icon.h"

int main(int argc, char** argv) {
  if (const auto exit_code = answer_command_line(argc, argv)) return *exit_code;
  QApplication app(argc, argv);
  QApplication::setWindowIcon(quenvaro::hand_icon());
  QWidget window;
  // Declared after app and window, so destroyed before them: the worker's
  // thread is stopped while Qt is still alive.
  HandGUI gui(&window);
  window.show();
  return QApplication::exec();
}
