/*
 * Implements the Console fixture and the slider drag helpers. Console builds the real HandGUI on a
 * plain root widget with one Connection, and gives it a port lister that reports either the test's
 * `ports` or the system's own list, counting each call in `list_calls`. The accessors find widgets
 * under `root` by object name and strip the log's time stamps. Drag sends mouse events straight to
 * a slider at its handle's centre, worked out from the slider's style: a press when made, moves by
 * pixel steps, then one release.
 */
#include "console_fixture.h"

#include "console/port_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "console/log_view.h"

namespace console_test {

using namespace std::chrono_literals;

// `board` is declared before `ports`, so the pseudo-terminal already exists and its slave path can
// be listed here.
Console::Console() : ports{board.slave_path()}, gui(&root, connection, lister()) {}

Console::Console(std::vector<std::string> listed_ports)
    : ports(std::move(listed_ports)), gui(&root, connection, lister()) {}

Console::Console(const quenvaro::session::TimeSource& time)
    : ports{board.slave_path()}, connection(time), gui(&root, connection, lister()) {}

// This lister ignores `ports` but still counts calls, so `list_calls` means the same whichever
// constructor was used.
Console::Console(SystemPorts /*system*/)
    : gui(&root, connection, [this] {
        ++list_calls;
        return quenvaro::ports::list_port_infos();
      }) {}

quenvaro::console::HandGUI::PortLister Console::lister() {
  // The lambda captures `this` and reads `ports` on each call, so a test that changes `ports`
  // after construction changes what the next refresh lists.
  return [this] {
    ++list_calls;
    std::vector<quenvaro::ports::PortInfo> listed;
    listed.reserve(ports.size());
    for (const std::string& port : ports) listed.emplace_back(port);
    return listed;
  };
}

bool Console::connect_board() {
  click(QStringLiteral("connect_btn"));
  // The board is read only if the connection came up; the four bytes are the NOP frame the connect
  // sends first, and reading them here keeps later reads to the test's own frames.
  return connection.connected() && board.read(4) == hex("AA 00 00 00");
}

void Console::click(const QString& object_name) {
  auto* button = find<QPushButton>(object_name);
  // On a missing name QVERIFY2 marks the test failed and returns from this helper without
  // clicking.
  QVERIFY2(button != nullptr, qPrintable(object_name));
  QTest::mouseClick(button, Qt::LeftButton);
}

namespace {

// The log widget: the one place tests reach into the log.
const quenvaro::console::LogView& log_view(const QWidget& root) {
  // The result is dereferenced unchecked, so the window must hold a LogView named "log_text".
  return *root.findChild<quenvaro::console::LogView*>(QStringLiteral("log_text"));
}

}  // namespace

QStringList Console::messages() const {
  // Matches a leading "[hh:mm:ss] " stamp, so "[12:03:45] 已断开" becomes "已断开".
  static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
  QStringList lines = log_view(root).lines();
  for (QString& line : lines) line.remove(stamp);
  return lines;
}

int Console::line_count() const { return log_view(root).line_count(); }

QSlider* Console::servo_slider(std::size_t servo) const {
  return find<QSlider>(QStringLiteral("servo_slider_%1").arg(servo));
}

QLabel* Console::servo_label(std::size_t servo) const {
  return find<QLabel>(QStringLiteral("servo_label_%1").arg(servo));
}

QSlider* Console::flex_slider(std::size_t finger) const {
  return find<QSlider>(QStringLiteral("diff_flex_slider_%1").arg(finger));
}

QSlider* Console::base_slider(std::size_t finger) const {
  return find<QSlider>(QStringLiteral("diff_base_slider_%1").arg(finger));
}

QLabel* Console::flex_label(std::size_t finger) const {
  return find<QLabel>(QStringLiteral("diff_flex_label_%1").arg(finger));
}

QLabel* Console::base_label(std::size_t finger) const {
  return find<QLabel>(QStringLiteral("diff_base_label_%1").arg(finger));
}

quenvaro::session::JointAngles Console::shown_angles() const {
  quenvaro::session::JointAngles angles{};
  // Each slider is dereferenced, so every index from 0 to size - 1 must have a servo slider.
  for (std::size_t s = 0; s < angles.size(); ++s) angles[s] = servo_slider(s)->value();
  return angles;
}

QString Console::chosen_port() const {
  // A reference dynamic_cast throws std::bad_cast if the drop-down is not a PortBox.
  return dynamic_cast<const quenvaro::console::PortBox&>(
             *find<QComboBox>(QStringLiteral("port_cb")))
      .shown_text();
}

QString Console::status_text() const {
  return find<QLabel>(QStringLiteral("status_label"))->text();
}

QColor Console::status_colour() const {
  return find<QLabel>(QStringLiteral("status_label"))->palette().color(QPalette::WindowText);
}

quenvaro::Bytes Console::read_frame(std::size_t payload_size) {
  // A frame is its payload plus four bytes: a side frame with payload 1 reads 5 bytes, and the
  // default 0 reads a 4-byte gesture frame.
  return board.read(payload_size + 4, 5s);
}

bool Console::show_active() {
  root.show();
  root.activateWindow();
  return QTest::qWaitForWindowActive(&root);
}

bool Console::queue_empty() {
  // Spins the event loop for at most 10 000 ms and returns false if the queue is still not empty
  // by then.
  return QTest::qWaitFor([this] { return connection.worker().tx_queue.size() == 0; }, 10'000);
}

quenvaro::Bytes direct_frame(const quenvaro::session::JointAngles& angles) {
  return quenvaro::build_frame(quenvaro::CMD.at("direct"),
                               quenvaro::session::direct_payload(angles));
}

namespace {

QPoint handle_centre(QSlider* slider) {
  // The option mirrors the slider's range, position and steps, so the style computes the handle
  // rectangle the slider itself draws; the centre is in the slider's coordinates.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.singleStep = slider->singleStep();
  option.pageStep = slider->pageStep();
  option.upsideDown = slider->invertedAppearance();
  option.state |= QStyle::State_Horizontal;
  return slider->style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
      .center();
}

void send_mouse(QSlider* slider, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  // Moves carry no button of their own and keep the left one held in `buttons`; the release passes
  // no buttons still held.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), slider->mapToGlobal(QPointF(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(slider, &event);
}

}  // namespace

Drag::Drag(QSlider* slider) : slider_(slider), pos_(handle_centre(slider)) {
  send_mouse(slider_, QEvent::MouseButtonPress, pos_, Qt::LeftButton);
  // The press only counts as caught if the slider reports itself down, that is, the point hit the
  // handle.
  caught_ = slider_->isSliderDown();
}

Drag::~Drag() { release(); }

void Drag::move_by(int dx) {
  pos_.rx() += dx;
  send_mouse(slider_, QEvent::MouseMove, pos_, Qt::LeftButton);
}

void Drag::release() {
  // `held_` makes the release happen once, so an explicit release followed by the destructor sends
  // one release event.
  if (!held_) return;
  held_ = false;
  send_mouse(slider_, QEvent::MouseButtonRelease, pos_, Qt::NoButton);
}

bool drag_slider(QSlider* slider, const std::vector<int>& dx_steps) {
  Drag drag(slider);
  // On a miss nothing moves, but the destructor still sends the release.
  if (!drag.caught()) return false;
  for (const int dx : dx_steps) drag.move_by(dx);
  return true;
}

bool drag_slider_to(QSlider* slider, int x) {
  // One step from the handle's centre to `x`: a handle at 40 and a target of 100 give one 60-pixel
  // move.
  return drag_slider(slider, {x - handle_centre(slider).x()});
}

}  // namespace console_test
