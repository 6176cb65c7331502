// What the window tells of the link, through the real window with a
// pseudo-terminal playing the board: commands left unanswered, a board that
// answers again, a port that goes away, and what a stop or a disconnect
// throws away.
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <thread>

#include "console_fixture.h"

using console_test::Console;
using console_test::direct_frame;
using console_test::hex;
using console_test::NOT_CONNECTED;
using quenvaro::console::JointAngles;
using namespace std::chrono_literals;

namespace {

const QColor GREEN(0x00, 0x80, 0x00);
const QColor AMBER(0xB8, 0x86, 0x0B);
const QColor RED(0xFF, 0x00, 0x00);

QString port_of(const Console& c) { return QString::fromStdString(c.board.slave_path()); }

bool shows_silent(const Console& c) {
  return c.status_text() == QStringLiteral("● ") + port_of(c) + QStringLiteral(" (无应答)") &&
         c.status_colour() == AMBER;
}

bool shows_answering(const Console& c) {
  return c.status_text() == QStringLiteral("● ") + port_of(c) && c.status_colour() == GREEN;
}

bool shows_disconnected(const Console& c) {
  return c.status_text() == QStringLiteral("● 未连接") && c.status_colour() == RED &&
         c.find<QPushButton>(QStringLiteral("connect_btn"))->text() == QStringLiteral("连接");
}

// Queues `steps` direct frames through servo 0's slider, faster than the
// worker writes them (one per 10 ms).
void queue_slider_steps(Console& c, int steps) {
  QSlider* slider = c.servo_slider(0);
  for (int k = 1; k <= steps; ++k) slider->setValue(90 + (k % 2 == 0 ? 1 : -1) * (k % 80));
}

// The angles of the last `direct` frame among the frames the board
// received, or 90 each if there is none.
JointAngles last_direct(const quenvaro::Bytes& wire) {
  JointAngles last = quenvaro::console::CENTRED_ANGLES;
  for (std::size_t at = 0; at + 3 <= wire.size();) {
    const std::size_t size = 4 + std::size_t{wire[at + 2]};
    if (at + size > wire.size()) break;
    const quenvaro::ByteView frame(wire.data() + at, size);
    if (const auto angles = quenvaro::console::direct_angles(frame)) last = *angles;
    at += size;
  }
  return last;
}

int count_starting(const QStringList& lines, const QString& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const QString& l) { return l.startsWith(prefix); }));
}

}  // namespace

class LinkStateTest : public QObject {
  Q_OBJECT

 private slots:
  void silentBoardIsReportedOnceAndAnAnswerTurnsItGreen() {
    Console c;
    QVERIFY(c.connect_board());
    QVERIFY(shows_answering(c));  // nothing is overdue yet
    // The connect's nop is never answered.
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("未收到响应: cmd=0x00")), 5000);
    QVERIFY(shows_silent(c));

    c.gui._gesture(quenvaro::CMD.at("rock"));
    QCOMPARE(c.read_frame(), hex("AA 01 00 01"));
    c.board.write(hex("BB 01 00 01"));
    QTRY_VERIFY_WITH_TIMEOUT(shows_answering(c), 5000);

    QTest::qWait(700);  // past every deadline: nothing more is owed
    QCOMPARE(c.count(QStringLiteral("未收到响应: cmd=0x00")), 1);
    QCOMPARE(count_starting(c.messages(), QStringLiteral("未收到响应")), 1);
    QVERIFY(shows_answering(c));
  }

  void severalOverdueInOneDrainMakeOneLine() {
    Console c;
    QVERIFY(c.connect_board());
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("未收到响应: cmd=0x00")), 5000);
    c.gui._gesture(quenvaro::CMD.at("paper"));
    c.gui._gesture(quenvaro::CMD.at("rock"));
    c.gui._gesture(quenvaro::CMD.at("scissors"));
    // The window is busy while all three fall due, so one drain finds them.
    std::this_thread::sleep_for(1s);
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("未收到响应: cmd=0x03 等 3 条")),
                             5000);
    QCOMPARE(count_starting(c.messages(), QStringLiteral("未收到响应")), 2);
    QVERIFY(shows_silent(c));
  }

  void boardGoneWhileIdleDisconnects() {
    Console c;
    QVERIFY(c.connect_board());
    c.board.close_master();  // nobody touches the console
    QTRY_VERIFY_WITH_TIMEOUT(shows_disconnected(c), 5000);
    const QStringList lines = c.messages();
    QCOMPARE(lines.last(), QStringLiteral("已断开"));
    QVERIFY2(lines[lines.size() - 2].startsWith(QStringLiteral("连接中断: ")) &&
                 lines[lines.size() - 2].contains(port_of(c)),
             qPrintable(lines.join('\n')));
  }

  void stopReplacesTheQueuedSteps() {
    Console c;
    QVERIFY(c.connect_board());
    constexpr int steps = 100;
    queue_slider_steps(c, steps);
    c.find<QPushButton>(QStringLiteral("stop_btn"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("发送: AA FF 00 FF")), 5000);

    const QStringList lines = c.messages();
    const auto stop = lines.indexOf(QStringLiteral("发送: AA FF 00 FF"));
    const QString& discarded = lines[stop - 1];
    QVERIFY2(discarded.startsWith(QStringLiteral("已丢弃 ")) &&
                 discarded.endsWith(QStringLiteral(" 条未发送的命令")),
             qPrintable(lines.join('\n')));
    const int thrown = discarded.section(QLatin1Char(' '), 1, 1).toInt();
    const int written = count_starting(lines, QStringLiteral("发送: AA F0 "));
    QVERIFY(thrown > 0);
    QCOMPARE(written + thrown, steps);
    // On the wire: the steps written, then the stop, then nothing.
    const quenvaro::Bytes wire = c.board.read(static_cast<std::size_t>(written) * 12 + 4, 5s);
    QCOMPARE(quenvaro::Bytes(wire.end() - 4, wire.end()), hex("AA FF 00 FF"));
    QVERIFY(c.board.drain().empty());
    QCOMPARE(count_starting(c.messages(), QStringLiteral("发送: AA F0 ")), written);
  }

  // The drag outlives its link: it ends there, so the log keeps the reason
  // in view instead of filling with refusals.
  void aLostLinkEndsTheDrag() {
    Console c;
    QVERIFY(c.connect_board());
    QSlider* slider = c.servo_slider(1);
    console_test::Drag drag(slider);
    QVERIFY(drag.caught());
    for (int k = 0; k < 5; ++k) drag.move_by(-4);
    QVERIFY(c.queue_empty());
    c.board.close_master();
    QTRY_VERIFY_WITH_TIMEOUT(shows_disconnected(c), 5000);
    for (int k = 0; k < 20; ++k) drag.move_by(-4);
    QVERIFY(!slider->isSliderDown());
    QCOMPARE(c.count(NOT_CONNECTED), 0);
    const QStringList lines = c.messages();
    QCOMPARE(lines.last(), QStringLiteral("已断开"));
    QVERIFY2(lines[lines.size() - 2].startsWith(QStringLiteral("连接中断: ")),
             qPrintable(lines.join('\n')));
  }

  // A target thrown away is not replayed: the servo panel goes back to the
  // last frame written, and the next frame carries that plus the new move.
  void discardedTargetsAreNotReplayed_data() {
    QTest::addColumn<bool>("by_disconnect");
    QTest::newRow("停止") << false;
    QTest::newRow("disconnect") << true;
  }

  void discardedTargetsAreNotReplayed() {
    QFETCH(bool, by_disconnect);
    Console c;
    QVERIFY(c.connect_board());
    c.base_slider(3)->setValue(100);  // the finger panel's own value: servos 6 and 7
    QSlider* index = c.servo_slider(0);
    for (int angle = 91; angle <= 150; ++angle) index->setValue(angle);  // a held key
    if (by_disconnect) {
      c.find<QPushButton>(QStringLiteral("connect_btn"))->click();
    } else {
      c.find<QPushButton>(QStringLiteral("stop_btn"))->click();
      QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("发送: AA FF 00 FF")), 5000);
    }
    QCOMPARE(count_starting(c.messages(), QStringLiteral("已丢弃 ")), 1);
    const JointAngles told = last_direct(c.board.drain());
    QVERIFY(told[0] < 150);  // the last steps never went out
    QTRY_COMPARE(c.shown_angles(), told);
    QCOMPARE(c.servo_label(0)->text(), QString::number(told[0]) + QStringLiteral("°"));
    QCOMPARE(c.base_slider(3)->value(), 100);

    if (by_disconnect) QVERIFY(c.connect_board());
    c.servo_slider(2)->setValue(91);
    JointAngles expected = told;
    expected[2] = 91;
    QCOMPARE(c.read_frame(8), direct_frame(expected));
  }

  void disconnectDiscardsTheQueuedStepsForGood() {
    Console c;
    QVERIFY(c.connect_board());
    queue_slider_steps(c, 100);
    c.find<QPushButton>(QStringLiteral("connect_btn"))->click();
    QVERIFY(shows_disconnected(c));
    const QStringList lines = c.messages();
    QCOMPARE(lines.last(), QStringLiteral("已断开"));
    QVERIFY2(lines[lines.size() - 2].startsWith(QStringLiteral("已丢弃 ")),
             qPrintable(lines.join('\n')));
    c.board.drain();

    // Nothing old goes out on the next connection: the nop comes first.
    QVERIFY(c.connect_board());
    QVERIFY(c.board.drain().empty());
  }
};

QTEST_MAIN(LinkStateTest)
#include "link_state_test.moc"
