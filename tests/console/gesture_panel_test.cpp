// The gesture and hand-side panel, and every control of the window while
// disconnected, driven through the widgets with a pseudo-terminal playing
// the board.
#include <array>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointingDevice>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "console_fixture.h"
#include "session/gesture_table.h"

using console_test::Console;
using console_test::hex;
using console_test::NOT_CONNECTED;

namespace {

// The first push button under the root whose text equals `text`, or null when none has it.
QPushButton* button_labelled(const Console& c, const QString& text) {
  for (auto* button : c.root.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

QPointingDevice* touch_screen() {
  // Made once and reused, so every touch press and its release go through the same device.
  static QPointingDevice* const screen = QTest::createTouchDevice();
  return screen;
}

// The ways an operator presses a button down.
enum class PressBy { Mouse, Space, Accessible, Touch };

void press_down(QPushButton* button, PressBy how) {
  // The button's own centre, in its own coordinates, for the mouse and touch cases.
  const QPoint centre = button->rect().center();
  switch (how) {
    case PressBy::Mouse:
      QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, centre);
      break;
    case PressBy::Space:
      QTest::keyPress(button, Qt::Key_Space);
      break;
    case PressBy::Accessible:
      QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
          QAccessibleActionInterface::pressAction());
      break;
    case PressBy::Touch:
      // Touch point 0 is sent to the window, positioned relative to the button; let_go releases
      // the same point 0 so Qt pairs the two.
      QTest::touchEvent(button->window(), touch_screen()).press(0, centre, button);
      break;
  }
}

// The release that belongs to press_down; the accessible press releases by
// itself.
void let_go(QPushButton* button, PressBy how) {
  const QPoint centre = button->rect().center();
  switch (how) {
    case PressBy::Mouse:
      QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, centre);
      break;
    case PressBy::Space:
      QTest::keyRelease(button, Qt::Key_Space);
      break;
    case PressBy::Accessible:
      break;
    case PressBy::Touch:
      QTest::touchEvent(button->window(), touch_screen()).release(0, centre, button);
      break;
  }
}

}  // namespace

// Lets QTest::addColumn<PressBy> and QFETCH carry the enum.
Q_DECLARE_METATYPE(PressBy)

class GesturePanelTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs a button's label with the frame it must send: AA, the command byte, payload
  // length 0, then a last byte equal to the command byte, e.g. 石头 gives AA 01 00 01.
  void buttonsSendTheirCommands_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("frame");
    QTest::newRow("石头") << QStringLiteral("石头") << "AA 01 00 01";
    QTest::newRow("剪刀") << QStringLiteral("剪刀") << "AA 02 00 02";
    QTest::newRow("布") << QStringLiteral("布") << "AA 03 00 03";
    QTest::newRow("真棒") << QStringLiteral("真棒") << "AA 04 00 04";
    QTest::newRow("OK") << QStringLiteral("OK") << "AA 09 00 09";
    QTest::newRow("捏合") << QStringLiteral("捏合") << "AA 0A 00 0A";
    QTest::newRow("张开") << QStringLiteral("张开") << "AA 07 00 07";
    QTest::newRow("握拳") << QStringLiteral("握拳") << "AA 08 00 08";
    QTest::newRow("指向") << QStringLiteral("指向") << "AA 0C 00 0C";
    QTest::newRow("嘲讽1") << QStringLiteral("嘲讽1") << "AA 05 00 05";
    QTest::newRow("嘲讽2") << QStringLiteral("嘲讽2") << "AA 06 00 06";
    QTest::newRow("停止") << QStringLiteral("停止") << "AA FF 00 FF";
    QTest::newRow("重复") << QStringLiteral("重复") << "AA FE 00 FE";
  }

  void buttonsSendTheirCommands() {
    QFETCH(QString, label);
    QFETCH(QString, frame);
    Console c;
    QVERIFY(c.connect_board());
    QPushButton* button = button_labelled(c, label);
    QVERIFY(button);
    button->click();
    // The frame column is plain ASCII hex, so its Latin-1 bytes are the text hex() expects; the
    // drain after it proves the click sent exactly one frame.
    QCOMPARE(c.read_frame(), hex(frame.toLatin1().constData()));
    QVERIFY(c.board.drain().empty());
  }

  void gestureButtonsStandInDisplayOrder() {
    Console c;
    const QStringList order{"石头", "剪刀", "布",   "真棒",  "OK",   "捏合",
                            "张开", "握拳", "指向", "嘲讽1", "嘲讽2"};
    c.root.show();
    // The window must be exposed before positions are read, so the layout has placed the buttons.
    QVERIFY(QTest::qWaitForWindowExposed(&c.root));
    for (qsizetype k = 0; k < order.size(); ++k) {
      QPushButton* button = button_labelled(c, order[k]);
      // Buttons are expected in rows of three: for k = 7 (握拳) the row's first is order[6] (张开) and
      // the column's top is order[1] (剪刀).
      QPushButton* first = button_labelled(c, order[(k / 3) * 3]);  // its row's first
      QPushButton* top = button_labelled(c, order[k % 3]);          // its column's top
      QCOMPARE(button->y(), first->y());
      QCOMPARE(button->x(), top->x());
      QCOMPARE(button->width(), top->width());
    }
  }

  void sideButtonsSendTheSideEveryClick() {
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    auto* right = c.find<QRadioButton>(QStringLiteral("side_R"));
    auto* left = c.find<QRadioButton>(QStringLiteral("side_L"));
    struct Click {
      QRadioButton* button;
      const char* frame;
    };
    // Each side frame has a one-byte payload, hence read_frame(1); every click, repeated or not,
    // must send a frame.
    const std::array<Click, 4> clicks{{{right, "AA F1 01 01 F1"},  // already selected: sent again
                                       {left, "AA F1 01 02 F2"},
                                       {left, "AA F1 01 02 F2"},
                                       {right, "AA F1 01 01 F1"}}};
    for (const auto& click : clicks) {
      QTest::mouseClick(click.button, Qt::LeftButton);
      QCOMPARE(c.read_frame(1), hex(click.frame));
      QVERIFY(click.button->isChecked());
    }
    QVERIFY(c.board.drain().empty());
  }

  // The stop goes out while the button is still down: the board is read
  // without the event loop running, so nothing that waits for a release or
  // a timer can send it.
  void stopGoesOutOnThePress_data() {
    QTest::addColumn<PressBy>("press");
    QTest::newRow("mouse down") << PressBy::Mouse;
    QTest::newRow("Space down") << PressBy::Space;
    QTest::newRow("accessible press action") << PressBy::Accessible;
    QTest::newRow("touch") << PressBy::Touch;
  }

  void stopGoesOutOnThePress() {
    QFETCH(PressBy, press);
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    auto* stop = c.find<QPushButton>(QStringLiteral("stop_btn"));
    press_down(stop, press);
    // read_frame blocks on the board side without running the event loop, so the frame can only
    // come from the press itself.
    QCOMPARE(c.read_frame(), hex("AA FF 00 FF"));
    QVERIFY(stop->isDown());  // not released yet
    let_go(stop, press);
    // The event loop has to run before a queued or touch release clears the down state.
    QTRY_VERIFY_WITH_TIMEOUT(!stop->isDown(), 5000);
    QVERIFY(c.board.drain().empty());  // the release sends nothing more
  }

  void sideStaysWhereItWasWhenItCannotBeSent() {
    Console c;
    QVERIFY(c.show_active());
    auto* right = c.find<QRadioButton>(QStringLiteral("side_R"));
    auto* left = c.find<QRadioButton>(QStringLiteral("side_L"));
    QTest::mouseClick(left, Qt::LeftButton);
    // The refused click logs only the refusal and leaves the right side checked, as it was before.
    QCOMPARE(c.messages(), QStringList{NOT_CONNECTED});
    QVERIFY(right->isChecked() && !left->isChecked());

    // What it shows is what the board was last told.
    QVERIFY(c.connect_board());
    QTest::mouseClick(left, Qt::LeftButton);
    QCOMPARE(c.read_frame(1), hex("AA F1 01 02 F2"));
    QVERIFY(left->isChecked());
    // Clicking connect while connected disconnects, so the following click on the right is
    // refused.
    c.find<QPushButton>(QStringLiteral("connect_btn"))->click();
    QTest::mouseClick(right, Qt::LeftButton);
    // The first refusal plus this one.
    QCOMPARE(c.count(NOT_CONNECTED), 2);
    QVERIFY(left->isChecked() && !right->isChecked());
    // Reconnecting reads the NOP, so an empty drain means the refused click put nothing on the
    // line.
    QVERIFY(c.connect_board());
    QVERIFY(c.board.drain().empty());  // nothing of the refused click went out
  }

  void everyControlWhileDisconnectedOnlyLogs() {
    Console c;
    QVERIFY(c.show_active());
    QList<QAbstractButton*> buttons;
    // Every button except connect and refresh, which stay usable while disconnected.
    for (auto* button : c.root.findChildren<QAbstractButton*>()) {
      if (button->objectName() != QStringLiteral("connect_btn") &&
          button->objectName() != QStringLiteral("refresh_btn")) {
        buttons << button;
      }
    }
    // gestures, stop/repeat, sides, centres
    QCOMPARE(buttons.size(), qsizetype(quenvaro::session::GESTURES.size()) + 2 + 2 + 2);
    int attempts = 0;
    for (QAbstractButton* button : buttons) {
      QTest::mouseClick(button, Qt::LeftButton);
      // Each click must add exactly one refusal line; the button's text names it when it does not.
      QVERIFY2(c.count(NOT_CONNECTED) == ++attempts, qPrintable(button->text()));
    }
    // Escape on a servo slider is refused too, with one line of its own.
    QTest::keyClick(c.servo_slider(0), Qt::Key_Escape);
    QCOMPARE(c.count(NOT_CONNECTED), ++attempts);
    // A drag logs once per step.
    for (QSlider* slider : {c.servo_slider(7), c.flex_slider(2), c.base_slider(3)}) {
      QSignalSpy steps(slider, &QSlider::valueChanged);
      // Ten 3-pixel steps; each value change the slider emits must be refused once, and at least
      // five are required so the drag really moved the slider.
      QVERIFY(console_test::drag_slider(slider, std::vector<int>(10, 3)));
      QVERIFY(steps.size() >= 5);
      attempts += static_cast<int>(steps.size());
      QCOMPARE(c.count(NOT_CONNECTED), attempts);
    }
    // The log holds only refusals, and the empty queue shows none of them queued a command.
    QCOMPARE(c.messages().size(), attempts);  // and nothing else
    QCOMPARE(c.connection.worker().tx_queue.size(), std::size_t{0});
  }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(GesturePanelTest)
#include "gesture_panel_test.moc"
