// The real window on a plain top-level widget, with a pseudo-terminal playing
// the board; the port list is whatever the test puts in `ports`.
#pragma once

#include <string>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "console/hand_gui.h"
#include "support/pty_pair.h"

class QSlider;

namespace console_test {

inline const QString NOT_CONNECTED = QStringLiteral("未连接，请先连接串口");

class Console {
 public:
  Console();  // the board's port is the only one listed
  explicit Console(std::vector<std::string> listed_ports);

  // Presses "连接"; true once the board side has received the NOP frame.
  bool connect_board();
  // The log's messages without their time stamps.
  QStringList messages() const;
  int count(const QString& message) const { return static_cast<int>(messages().count(message)); }
  // A command frame from the board side, waiting generously for it.
  quenvaro::Bytes read_frame(std::size_t payload_size = 0);
  bool show_active();  // shown and active, so window shortcuts apply

  template <typename T>
  T* find(const QString& object_name) const {
    return root.findChild<T*>(object_name);
  }

  quenvaro::testing::PtyPair board;
  std::vector<std::string> ports;
  int list_calls = 0;
  QWidget root;
  HandGUI gui;  // after root: destroyed first

 private:
  HandGUI::PortLister lister();
};

// The frame of `direct` for the eight angles.
quenvaro::Bytes direct_frame(const quenvaro::console::JointAngles& angles);
quenvaro::Bytes hex(const char* text);  // "AA 01 00 01"

// Operator drags on a slider, through its mouse events: press on the handle,
// move by each step in pixels, release. False if the press missed the handle.
bool drag_slider(QSlider* slider, const std::vector<int>& dx_steps);
bool drag_slider_to(QSlider* slider, int x);

}  // namespace console_test
