// The real window on a plain top-level widget, with a pseudo-terminal playing
// the board; the port list is whatever the test puts in `ports`.
#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include "console/hand_gui.h"
#include "session/connection.h"
#include "session/finger_mixing.h"
#include "support/hex.h"
#include "support/pty_pair.h"

class QLabel;
class QSlider;

namespace console_test {

inline const QString NOT_CONNECTED = QStringLiteral("未连接，请先连接串口");

class Console {
 public:
  Console();  // the board's port is the only one listed
  explicit Console(std::vector<std::string> listed_ports);
  // The board's port only, the overdue deadlines read from `time`.
  explicit Console(const quenvaro::session::TimeSource& time);
  // The ports the system lists, as the window lists them by itself
  // (published boards included); `ports` is not used.
  struct SystemPorts {};
  explicit Console(SystemPorts /*system*/);

  // Presses "连接"; true once the board side has received the NOP frame.
  bool connect_board();
  // Clicks the button of that object name ("refresh_btn", "gesture_rock").
  void click(const QString& object_name);
  // The log's messages without their time stamps.
  QStringList messages() const;
  int line_count() const;  // cheaper than messages().size() on a long log
  int count(const QString& message) const { return static_cast<int>(messages().count(message)); }
  // A command frame from the board side, waiting generously for it.
  quenvaro::Bytes read_frame(std::size_t payload_size = 0);
  bool show_active();  // shown and active, so window shortcuts apply
  // Waits until the worker has taken every queued command: an operator's
  // 停止 replaces what is still queued, and a test that wants every earlier
  // frame on the line presses it only then.
  bool queue_empty();

  template <typename T>
  T* find(const QString& object_name) const {
    return root.findChild<T*>(object_name);
  }
  // The controls by their object names, as the operator sees them.
  QSlider* servo_slider(std::size_t servo) const;
  QLabel* servo_label(std::size_t servo) const;
  QSlider* flex_slider(std::size_t finger) const;
  QSlider* base_slider(std::size_t finger) const;
  QLabel* flex_label(std::size_t finger) const;
  QLabel* base_label(std::size_t finger) const;
  // The eight angles the servo sliders show.
  quenvaro::session::JointAngles shown_angles() const;
  // The port the drop-down shows as chosen: its current entry, or the last
  // name kept when the list is empty.
  QString chosen_port() const;
  // The status label's text and colour.
  QString status_text() const;
  QColor status_colour() const;

  quenvaro::testing::PtyPair board;
  std::vector<std::string> ports;
  int list_calls = 0;
  QWidget root;
  // The window's link, as the entry point gives it one.
  quenvaro::session::Connection connection;
  quenvaro::console::HandGUI gui;  // after root and connection: destroyed first

 private:
  quenvaro::console::HandGUI::PortLister lister();
};

// The frame of `direct` for the eight angles.
quenvaro::Bytes direct_frame(const quenvaro::session::JointAngles& angles);
using quenvaro::testing::hex;

// An operator's hand on a slider, through its mouse events: pressed on the
// handle when made, moved by steps in pixels, released when asked or at the
// end of its life.
class Drag {
 public:
  explicit Drag(QSlider* slider);
  ~Drag();
  Drag(const Drag&) = delete;
  Drag& operator=(const Drag&) = delete;

  bool caught() const { return caught_; }  // the press hit the handle
  void move_by(int dx);
  void release();

 private:
  QSlider* slider_;
  QPoint pos_;
  bool caught_ = false;
  bool held_ = true;
};

// A whole drag: press on the handle, move by each step in pixels, release.
// False if the press missed the handle.
bool drag_slider(QSlider* slider, const std::vector<int>& dx_steps);
bool drag_slider_to(QSlider* slider, int x);

}  // namespace console_test
