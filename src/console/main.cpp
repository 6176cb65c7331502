// Entry point: one window, one connection, one console, the event loop
// until the window is closed.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "console/console_options.h"
#include "console/hand_gui.h"
#include "icon/hand_icon.h"
#include "session/connection.h"

int main(int argc, char** argv) {
  if (const auto exit_code = quenvaro::console::answer_command_line(argc, argv)) return *exit_code;
  QApplication app(argc, argv);
  QWidget window;
  // Declared after app and window, so destroyed before them: the worker's
  // thread is stopped while Qt is still alive, and the console goes before
  // the connection it wires.
  quenvaro::session::Connection connection;
  quenvaro::console::HandGUI gui(&window, connection);
  window.show();
  // Drawing the icon at every size costs a tenth of the start-up; the
  // window need not wait for it.
  QTimer::singleShot(0, &app, [] { QApplication::setWindowIcon(quenvaro::hand_icon()); });
  return QApplication::exec();
}
