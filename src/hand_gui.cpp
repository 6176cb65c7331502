// Entry point: one window, one console, the event loop until it is closed.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "console/command_line.h"
#include "console/hand_gui.h"
#include "icon/hand_icon.h"

int main(int argc, char** argv) {
  if (const auto exit_code = answer_command_line(argc, argv)) return *exit_code;
  QApplication app(argc, argv);
  QWidget window;
  // Declared after app and window, so destroyed before them: the worker's
  // thread is stopped while Qt is still alive.
  HandGUI gui(&window);
  window.show();
  // Drawing the icon at every size costs a tenth of the start-up; the
  // window need not wait for it.
  QTimer::singleShot(0, &app, [] { QApplication::setWindowIcon(quenvaro::hand_icon()); });
  return QApplication::exec();
}
