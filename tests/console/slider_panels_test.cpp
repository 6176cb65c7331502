// The servo direct-drive and differential finger panels, driven through
// their sliders and buttons with the window connected to a pseudo-terminal
// playing the board.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "console_fixture.h"

using console_test::Console;
using console_test::direct_frame;
using console_test::hex;
using quenvaro::session::JointAngles;

namespace {

// What a burst of slider steps leaves on the wire: a direct queued behind an
// unwritten one replaces it, so which earlier steps go out depends on the
// worker's pace; the frames are whole directs, the last step's one last.
quenvaro::Bytes burst_on_the_wire(Console& c) {
  // Only when the console reports its outgoing queue empty is the board drained; otherwise an
  // empty Bytes comes back and nothing is read, so comparing it against expected frames fails
  // instead of judging a burst still being written.
  if (!c.queue_empty()) return {};
  return c.board.drain();
}

// Returns the final 12-byte direct of a wire made only of whole directs: for 36 bytes that is
// bytes 24 to 35. A wire of 13 bytes, or shorter than one direct, comes back whole, so a failed
// comparison shows all of it.
quenvaro::Bytes last_direct(const quenvaro::Bytes& wire) {
  constexpr std::size_t direct_size = 12;
  if (wire.size() < direct_size || wire.size() % direct_size != 0) return wire;
  return {wire.end() - direct_size, wire.end()};
}

// Eight joints at 90: the vector shown on start and after either centring button, and the base
// each test alters.
constexpr JointAngles CENTRED{90, 90, 90, 90, 90, 90, 90, 90};

// One vertical notch at the widget's centre, with no pixel delta, buttons or modifiers, delivered
// with sendEvent so the slider has handled it before this returns; 120 is a notch up, -120 a notch
// down.
void wheel(QWidget* widget, int delta) {
  const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// How an operator can move a slider by one step or more.
enum class Move { KeyLeft, KeyRight, DragLeftEnd, DragRightEnd, Accessible130, FocusedWheel };

// One operator gesture. The drags aim 50 pixels past either end so the handle pins there whatever
// the slider's width. The wheel case focuses first because an unfocused slider ignores the wheel.
void move(QSlider* slider, Move how) {
  switch (how) {
    case Move::KeyLeft:
      QTest::keyClick(slider, Qt::Key_Left);
      break;
    case Move::KeyRight:
      QTest::keyClick(slider, Qt::Key_Right);
      break;
    case Move::DragLeftEnd:
      QVERIFY(console_test::drag_slider_to(slider, -50));
      break;
    case Move::DragRightEnd:
      QVERIFY(console_test::drag_slider_to(slider, slider->width() + 50));
      break;
    case Move::Accessible130:
      QAccessible::queryAccessibleInterface(slider)->valueInterface()->setCurrentValue(130);
      break;
    case Move::FocusedWheel:
      slider->setFocus();
      wheel(slider, 120);
      break;
  }
}

}  // namespace

Q_DECLARE_METATYPE(Move)

class SliderPanelsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before every slot. With more lines per notch, a 120 wheel delta could move a slider
  // more than the single step the rows expect.
  void initTestCase() { QApplication::setWheelScrollLines(1); }  // one notch, one step

  // Checked without showing or connecting: every servo at 90 with a degree sign, each finger at
  // bend 0 and swing 90, the right hand chosen.
  void startsCentredOnTheRightHand() {
    Console c;
    for (std::size_t s = 0; s < 8; ++s) {
      QCOMPARE(c.servo_slider(s)->value(), 90);
      QCOMPARE(c.servo_label(s)->text(), QStringLiteral("90°"));
    }
    for (std::size_t f = 0; f < 4; ++f) {
      QCOMPARE(c.flex_slider(f)->value(), 0);
      QCOMPARE(c.base_slider(f)->value(), 90);
      QCOMPARE(c.flex_label(f)->text(), QStringLiteral("0"));
      QCOMPARE(c.base_label(f)->text(), QStringLiteral("90"));
    }
    QVERIFY(c.find<QRadioButton>(QStringLiteral("side_R"))->isChecked());
    QCOMPARE(c.shown_angles(), CENTRED);
  }

  // The rows show the servo slider runs inverted: the Left key and the left end give larger
  // angles, up to 180, and the right end gives 0. Each angle is servo 2's new value; the other
  // seven stay at 90.
  void servoSliderSendsTheWholeVector_data() {
    QTest::addColumn<Move>("how");
    QTest::addColumn<int>("angle");
    QTest::newRow("left key moves toward 180") << Move::KeyLeft << 91;
    QTest::newRow("right key moves toward 0") << Move::KeyRight << 89;
    QTest::newRow("dragged to the left end") << Move::DragLeftEnd << 180;
    QTest::newRow("dragged to the right end") << Move::DragRightEnd << 0;
    QTest::newRow("accessibility set to 130") << Move::Accessible130 << 130;
    QTest::newRow("wheel while focused")
        << Move::FocusedWheel << 89;  // wheel up steps like the Up key
  }

  // Whatever the gesture, the frame carries all eight angles, not only the one moved.
  void servoSliderSendsTheWholeVector() {
    QFETCH(Move, how);
    QFETCH(int, angle);
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    QSlider* slider = c.servo_slider(2);
    move(slider, how);
    JointAngles expected = CENTRED;
    expected[2] = angle;
    QCOMPARE(c.read_frame(8), direct_frame(expected));
    QVERIFY(c.board.drain().empty());  // one movement, one frame
    QCOMPARE(c.shown_angles(), expected);
    QCOMPARE(c.servo_label(2)->text(), QString::number(angle) + QStringLiteral("°"));
  }

  // Even with the window never shown, a programmatic setValue sends the frame; servo 2 is the
  // third of the eight angles.
  void servo2At130IsTheWorkedFrame() {
    Console c;
    QVERIFY(c.connect_board());
    c.servo_slider(2)->setValue(130);
    QCOMPARE(c.read_frame(8), direct_frame({90, 90, 130, 90, 90, 90, 90, 90}));
  }

  // Focus sits on the connect button, so neither slider has it; a notch up on servo 0 and a notch
  // down on finger 1's swing must change nothing and send nothing.
  void wheelOverAnUnfocusedSliderDoesNothing() {
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    c.find<QPushButton>(QStringLiteral("connect_btn"))->setFocus();
    wheel(c.servo_slider(0), 120);
    wheel(c.base_slider(1), -120);
    QCOMPARE(c.servo_slider(0)->value(), 90);
    QCOMPARE(c.base_slider(1)->value(), 90);
    QVERIFY(c.board.drain().empty());
  }

  // Forty 2-pixel moves leftward raise servo 5 by at least 20 steps. Queued directs replace one
  // another, so the wire may skip steps; the checks are that the last frame is the last step and
  // that frames keep step order.
  void dragSendsItsStepsInOrderEndingOnTheLast() {
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    QSlider* slider = c.servo_slider(5);
    QSignalSpy steps(slider, &QSlider::valueChanged);
    QVERIFY(console_test::drag_slider(slider, std::vector<int>(40, -2)));  // leftwards: up
    QVERIFY(steps.size() >= 20);
    const auto step_frame = [&](qsizetype k) {
      JointAngles expected = CENTRED;
      expected[5] = steps.at(k).at(0).toInt();
      return direct_frame(expected);
    };
    const quenvaro::Bytes wire = burst_on_the_wire(c);
    QCOMPARE(last_direct(wire), step_frame(steps.size() - 1));
    qsizetype step = 0;
    // The step index only moves forward and moves one past each match, so a frame out of order or
    // matching no step exhausts the spy. Example: steps 91 to 110 and frames 91, 97, 110 match at
    // indices 0, 6 and 19.
    for (std::size_t at = 0; at < wire.size(); at += 12, ++step) {
      const quenvaro::Bytes frame(wire.begin() + static_cast<std::ptrdiff_t>(at),
                                  wire.begin() + static_cast<std::ptrdiff_t>(at + 12));
      while (step < steps.size() && step_frame(step) != frame) ++step;
      QVERIFY2(step < steps.size(), "every frame is a later step");
    }
    QVERIFY(c.servo_slider(5)->value() > 90);
  }

  // A stop ends the drag: the slider lets go of the mouse, and moving on
  // sends nothing until the operator presses the handle again.
  void aStopEndsTheDrag_data() {
    // Two rows stop with Esc on the slider; the bend row presses the stop button through its
    // accessible press action.
    QTest::addColumn<QString>("slider_name");
    QTest::addColumn<bool>("escape");
    QTest::newRow("servo slider, Esc") << "servo_slider_3" << true;
    QTest::newRow("bend slider, 停止 pressed") << "diff_flex_slider_1" << false;
    QTest::newRow("swing slider, Esc") << "diff_base_slider_2" << true;
  }

  // Drag holds the handle for the inner block; after five moves have changed the value, the stop
  // is sent and the test waits up to 5 seconds for its log line.
  void aStopEndsTheDrag() {
    QFETCH(QString, slider_name);
    QFETCH(bool, escape);
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    auto* slider = c.find<QSlider>(slider_name);
    {
      console_test::Drag drag(slider);
      QVERIFY(drag.caught());
      const QSignalSpy dragged(slider, &QSlider::valueChanged);
      for (int k = 0; k < 5; ++k) drag.move_by(-4);
      QVERIFY(!dragged.isEmpty());
      if (escape) {
        QTest::keyClick(slider, Qt::Key_Escape);
      } else {
        // A second hand: the mouse is busy with the slider.
        QAccessible::queryAccessibleInterface(c.find<QPushButton>(QStringLiteral("stop_btn")))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
      }
      QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("发送: AA FF 00 FF")), 5000);
      const quenvaro::Bytes wire = c.board.drain();  // what was written of the drag, the stop
      // Drag directs may precede the stop, so only the final four bytes must be the stop frame.
      QVERIFY(wire.size() >= 4);
      QCOMPARE(quenvaro::Bytes(wire.end() - 4, wire.end()), hex("AA FF 00 FF"));

      // A fresh spy starts after the stop: ten more moves with the handle still held must change
      // nothing and leave the slider not down.
      const int shown = slider->value();
      QSignalSpy steps(slider, &QSlider::valueChanged);
      for (int k = 0; k < 10; ++k) drag.move_by(-4);
      QVERIFY(!slider->isSliderDown());
      QVERIFY(steps.isEmpty());
      QCOMPARE(slider->value(), shown);
    }
    QVERIFY(c.board.drain().empty());
    // Pressed again, it drags again.
    QVERIFY(console_test::drag_slider(slider, std::vector<int>(5, -4)));
    QCOMPARE(c.read_frame(8).size(), std::size_t{12});
  }

  // Finger f drives servos 2f and 2f+1. The rows follow joint1 = swing + bend and joint2 = swing -
  // bend, clamped to 0..180: 100+30 = 130 and 100-30 = 70; finger 0's 120+70 = 190 clamps to 180;
  // finger 3's 60-70 = -10 clamps to 0.
  void fingerMixing_data() {
    QTest::addColumn<int>("finger");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("flex");
    QTest::addColumn<int>("joint1");
    QTest::addColumn<int>("joint2");
    QTest::newRow("middle bend 30 swing 100") << 1 << 100 << 30 << 130 << 70;
    QTest::newRow("both right ends, clamped") << 0 << 120 << 70 << 180 << 50;
    QTest::newRow("both left ends, clamped") << 3 << 60 << -70 << 0 << 130;
    QTest::newRow("ring straightened") << 2 << 95 << -20 << 75 << 115;
  }

  void fingerMixing() {
    QFETCH(int, finger);
    QFETCH(int, base);
    QFETCH(int, flex);
    QFETCH(int, joint1);
    QFETCH(int, joint2);
    const auto f = static_cast<std::size_t>(finger);
    const std::size_t s1 = 2 * f;
    const std::size_t s2 = 2 * f + 1;
    Console c;
    QVERIFY(c.connect_board());
    // The swing goes first while the bend is still 0, sending both joints at the swing value; the
    // bend then sends the mixed pair. The first frame may be replaced in the queue, so the wire
    // holds the mixed frame alone or both in order.
    c.base_slider(f)->setValue(base);
    c.flex_slider(f)->setValue(flex);

    JointAngles first = CENTRED;  // the swing alone moves both joints alike
    first[s1] = first[s2] = base;
    JointAngles expected = CENTRED;
    expected[s1] = joint1;
    expected[s2] = joint2;
    quenvaro::Bytes both = direct_frame(first);
    const quenvaro::Bytes last = direct_frame(expected);
    both.insert(both.end(), last.begin(), last.end());
    const quenvaro::Bytes wire = burst_on_the_wire(c);
    QVERIFY(wire == last || wire == both);
    // The direct-drive sliders and labels follow.
    QCOMPARE(c.servo_slider(s1)->value(), joint1);
    QCOMPARE(c.servo_slider(s2)->value(), joint2);
    QCOMPARE(c.servo_label(s2)->text(), QString::number(joint2) + QStringLiteral("°"));
    QCOMPARE(c.flex_label(f)->text(), QString::number(flex));
    QCOMPARE(c.base_label(f)->text(), QString::number(base));
  }

  // Finger 1 maps to servos 2 and 3: swing 100 and bend 30 end on 130 and 70.
  void middleFingerExampleIsTheWorkedFrame() {
    Console c;
    QVERIFY(c.connect_board());
    c.base_slider(1)->setValue(100);
    c.flex_slider(1)->setValue(30);
    QCOMPARE(last_direct(burst_on_the_wire(c)), direct_frame({90, 90, 130, 70, 90, 90, 90, 90}));
  }

  // A bend toward the palm; the truncation of a real position is the
  // arithmetic's own (slider_value).
  void negativeBendMixesIntoTheFrame() {
    Console c;
    QVERIFY(c.connect_board());
    // With swing at 90, bend -3 gives 90-3 = 87 and 90+3 = 93 on servos 2 and 3.
    c.flex_slider(1)->setValue(-3);
    QCOMPARE(c.flex_slider(1)->value(), -3);
    QCOMPARE(c.flex_label(1)->text(), QStringLiteral("-3"));
    QCOMPARE(c.read_frame(8), direct_frame({90, 90, 87, 93, 90, 90, 90, 90}));
  }

  void servoCentreLeavesTheFingerValues() {
    Console c;
    QVERIFY(c.connect_board());
    c.flex_slider(1)->setValue(30);
    c.servo_slider(6)->setValue(10);
    // Drained so the next read sees only the centring frame.
    burst_on_the_wire(c);
    // Servo centring sends one CENTRED frame but keeps finger 1's bend at 30.
    c.find<QPushButton>(QStringLiteral("all_mid_btn"))->click();
    QCOMPARE(c.read_frame(8), direct_frame(CENTRED));
    QVERIFY(c.board.drain().empty());  // centring ran no slider handler
    for (std::size_t s = 0; s < 8; ++s) QCOMPARE(c.servo_label(s)->text(), QStringLiteral("90°"));
    QCOMPARE(c.servo_slider(6)->value(), 90);
    QCOMPARE(c.flex_slider(1)->value(), 30);
    QCOMPARE(c.flex_label(1)->text(), QStringLiteral("30"));

    // The next swing of that finger recomputes both servos from bend 30.
    c.base_slider(1)->setValue(91);
    // Swing 91 with the kept bend 30 gives 91+30 = 121 and 91-30 = 61.
    QCOMPARE(c.read_frame(8), direct_frame({90, 90, 121, 61, 90, 90, 90, 90}));
  }

  void fingerCentreResetsBothPanels() {
    Console c;
    QVERIFY(c.connect_board());
    c.flex_slider(0)->setValue(-40);
    c.base_slider(3)->setValue(110);
    c.servo_slider(4)->setValue(20);
    burst_on_the_wire(c);
    // Finger centring resets every bend and swing and also centres the direct servos, servo 4
    // included, in a single frame.
    c.find<QPushButton>(QStringLiteral("diff_mid_btn"))->click();
    QCOMPARE(c.read_frame(8), direct_frame(CENTRED));
    QVERIFY(c.board.drain().empty());
    QCOMPARE(c.shown_angles(), CENTRED);
    for (std::size_t f = 0; f < 4; ++f) {
      QCOMPARE(c.flex_slider(f)->value(), 0);
      QCOMPARE(c.base_slider(f)->value(), 90);
      QCOMPARE(c.flex_label(f)->text(), QStringLiteral("0"));
      QCOMPARE(c.base_label(f)->text(), QStringLiteral("90"));
    }
    QCOMPARE(c.servo_slider(4)->value(), 90);
    QCOMPARE(c.servo_label(4)->text(), QStringLiteral("90°"));
  }
};

QTEST_MAIN(SliderPanelsTest)
#include "slider_panels_test.moc"
