// What the window tells of the link, through the real window with a
// pseudo-terminal playing the board: commands left unanswered, a board that
// answers again, a port that goes away, and what a stop or a disconnect
// throws away.
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <thread>

#include "console_fixture.h"
#include "support/manual_clock.h"
#include "support/response_flood.h"

using console_test::Console;
using console_test::direct_frame;
using console_test::hex;
using console_test::NOT_CONNECTED;
using quenvaro::session::JointAngles;
using quenvaro::testing::ManualClock;
using namespace std::chrono_literals;

namespace {

const QColor GREEN(0x00, 0x80, 0x00);
const QColor AMBER(0xB8, 0x86, 0x0B);
const QColor RED(0xFF, 0x00, 0x00);
constexpr auto RESPONSE_TIMEOUT = quenvaro::ResponseTracker::RESPONSE_TIMEOUT;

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

// Queues `count` gestures, faster than the worker writes them (one per
// 10 ms); unlike slider steps, none replaces another.
void queue_gestures(Console& c, int count) {
  for (int k = 0; k < count; ++k) {
    const auto id = static_cast<std::uint8_t>(1 + k % 10);
    c.click(QStringLiteral("gesture_") + QString::fromStdString(quenvaro::command_name(id)));
  }
}

int count_gestures_sent(const QStringList& lines) {
  static const QRegularExpression gesture(QStringLiteral("^发送: AA 0[1-9A] 00 0[1-9A]$"));
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [](const QString& l) { return gesture.match(l).hasMatch(); }));
}

// The flood's responses the log shows, by number, in the order shown.
std::vector<std::uint64_t> flood_responses_shown(const QStringList& lines) {
  static const QRegularExpression response(
      QStringLiteral("^响应: cmd=0x([0-9A-F]{2}) status=0x([0-9A-F]{2})$"));
  std::vector<std::uint64_t> numbers;
  for (const QString& line : lines) {
    const auto match = response.match(line);
    if (!match.hasMatch()) continue;
    numbers.push_back(quenvaro::testing::ResponseFlood::number(
        static_cast<std::uint8_t>(match.captured(1).toUInt(nullptr, 16)),
        static_cast<std::uint8_t>(match.captured(2).toUInt(nullptr, 16))));
  }
  return numbers;
}

// Waits for the log to show `count` of the flood's responses, and checks
// they are the numbers 0 to count - 1 in order, none missing.
bool shows_all_in_order(const Console& c, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::vector<std::uint64_t> shown;
  while (std::chrono::steady_clock::now() < deadline) {
    QTest::qWait(50);
    if (static_cast<std::size_t>(c.line_count()) < count) continue;
    shown = flood_responses_shown(c.messages());
    if (shown.size() >= count) break;
  }
  if (shown.size() != count) {
    qWarning("%zu of %zu responses shown", shown.size(), count);
    return false;
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (shown[k] != k % quenvaro::testing::ResponseFlood::PERIOD) {
      qWarning("response %zu shown where %zu belongs", static_cast<std::size_t>(shown[k]), k);
      return false;
    }
  }
  return true;
}

// The angles of the last `direct` frame among the frames the board
// received, or 90 each if there is none.
JointAngles last_direct(const quenvaro::Bytes& wire) {
  JointAngles last = quenvaro::session::CENTRED_ANGLES;
  for (std::size_t at = 0; at + 3 <= wire.size();) {
    const std::size_t size = 4 + std::size_t{wire[at + 2]};
    if (at + size > wire.size()) break;
    const auto payload = wire.begin() + static_cast<std::ptrdiff_t>(at) + 3;
    const quenvaro::Command command{wire[at + 1], quenvaro::Bytes(payload, payload + wire[at + 2])};
    if (const auto angles = quenvaro::session::direct_angles(command)) last = *angles;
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
  // The real wiring: the deadline timer on the real clock finds the
  // connect's nop unanswered, with nothing else to wake the window.
  void silentBoardIsShownOnItsOwn() {
    Console c;
    QVERIFY(c.connect_board());
    QVERIFY(shows_answering(c));  // nothing is overdue yet
    QTRY_VERIFY_WITH_TIMEOUT(shows_silent(c), 5000);
    QCOMPARE(c.messages().last(), QStringLiteral("未收到响应: cmd=0x00"));
  }

  // The deadline timer is armed on the real clock for what the manual one
  // says is left, so it finds the nop due once the clock is set past it.
  void silentBoardIsReportedOnceAndAnAnswerTurnsItGreen() {
    ManualClock clock;
    Console c(clock);
    QVERIFY(c.connect_board());
    QTRY_VERIFY(c.messages().contains(QStringLiteral("发送: AA 00 00 00")));
    QVERIFY(shows_answering(c));  // the time stands still: nothing is due
    clock.set_ahead(RESPONSE_TIMEOUT);
    QTRY_COMPARE_WITH_TIMEOUT(c.messages().last(), QStringLiteral("未收到响应: cmd=0x00"), 5000);
    QVERIFY(shows_silent(c));

    c.click(QStringLiteral("gesture_rock"));
    QCOMPARE(c.read_frame(), hex("AA 01 00 01"));
    c.board.write(hex("BB 01 00 01"));
    QTRY_VERIFY_WITH_TIMEOUT(shows_answering(c), 5000);

    clock.set_ahead(2 * RESPONSE_TIMEOUT);  // past every deadline: nothing more is owed
    // A second answer, which answers nothing, makes the window drain again.
    const QString answer = QStringLiteral("响应: cmd=0x01 status=OK");
    c.board.write(hex("BB 01 00 01"));
    QTRY_COMPARE_WITH_TIMEOUT(c.count(answer), 2, 5000);
    QCOMPARE(count_starting(c.messages(), QStringLiteral("未收到响应")), 1);
    QVERIFY(shows_answering(c));
  }

  void severalOverdueInOneDrainMakeOneLine() {
    ManualClock clock;
    Console c(clock);
    QVERIFY(c.connect_board());
    QTRY_VERIFY(c.messages().contains(QStringLiteral("发送: AA 00 00 00")));
    clock.set_ahead(RESPONSE_TIMEOUT);
    QTRY_COMPARE_WITH_TIMEOUT(c.messages().last(), QStringLiteral("未收到响应: cmd=0x00"), 5000);
    c.click(QStringLiteral("gesture_paper"));
    c.click(QStringLiteral("gesture_rock"));
    c.click(QStringLiteral("gesture_scissors"));
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("发送: AA 02 00 02")), 5000);
    // All three fall due by the time of one drain.
    clock.set_ahead(RESPONSE_TIMEOUT);
    QTRY_COMPARE_WITH_TIMEOUT(c.messages().last(), QStringLiteral("未收到响应: cmd=0x03 等 3 条"),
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

  void stopReplacesTheQueuedCommands() {
    Console c;
    QVERIFY(c.connect_board());
    constexpr int steps = 100;
    queue_gestures(c, steps);
    c.find<QPushButton>(QStringLiteral("stop_btn"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("发送: AA FF 00 FF")), 5000);

    const QStringList lines = c.messages();
    const auto stop = lines.indexOf(QStringLiteral("发送: AA FF 00 FF"));
    const QString& discarded = lines[stop - 1];
    QVERIFY2(discarded.startsWith(QStringLiteral("已丢弃 ")) &&
                 discarded.endsWith(QStringLiteral(" 条未发送的命令")),
             qPrintable(lines.join('\n')));
    const int thrown = discarded.section(QLatin1Char(' '), 1, 1).toInt();
    const int written = count_gestures_sent(lines);
    QVERIFY(thrown > 0);
    QCOMPARE(written + thrown, steps);
    // On the wire: the gestures written, then the stop, then nothing.
    const quenvaro::Bytes wire = c.board.read(static_cast<std::size_t>(written) * 4 + 4, 5s);
    QCOMPARE(quenvaro::Bytes(wire.end() - 4, wire.end()), hex("AA FF 00 FF"));
    QVERIFY(c.board.drain().empty());
    QCOMPARE(count_gestures_sent(c.messages()), written);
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
    // The status may turn before the log has shown its last line.
    QTRY_COMPARE_WITH_TIMEOUT(c.messages().last(), QStringLiteral("已断开"), 5000);
    const QStringList lines = c.messages();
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
    index->setValue(100);  // the first step, told to the hand
    QVERIFY(c.queue_empty());
    // Gestures hold the line for a while, so the steps behind them, merged
    // into one frame, are still queued when the stop or the disconnect comes.
    queue_gestures(c, 20);
    for (int angle = 101; angle <= 150; ++angle) index->setValue(angle);  // a held key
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

  void disconnectDiscardsTheQueuedCommandsForGood() {
    Console c;
    QVERIFY(c.connect_board());
    queue_gestures(c, 100);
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

  // A board sending as fast as the kernel takes it: the window goes on
  // running, Esc's stop reaches the wire while the flood lasts, the event
  // queue stays at its bound, and the log shows every response the board
  // got in, in order.
  void floodNeverTakesTheWindow() {
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    quenvaro::testing::ResponseFlood flood(c.board.master_fd(), 20s);
    std::size_t most_waiting = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      most_waiting = std::max(most_waiting, c.connection.worker().rx_queue.size());
    });
    sampler.start(1);
    QTest::qWait(500);  // returns only if the drain lets the event loop run
    QVERIFY2(flood.running(), "the window was held until the flood ended");
    QTest::keyClick(&c.root, Qt::Key_Escape);

    const quenvaro::Bytes stop = hex("AA FF 00 FF");
    quenvaro::Bytes wire;
    while (std::search(wire.begin(), wire.end(), stop.begin(), stop.end()) == wire.end()) {
      const quenvaro::Bytes more = c.board.read(1, 5s);
      QVERIFY2(!more.empty(), "the stop never reached the wire");
      wire.insert(wire.end(), more.begin(), more.end());
    }
    QVERIFY2(flood.running(), "the stop reached the wire only after the flood");
    const std::size_t written = flood.stop();
    sampler.stop();
    // A few TX events besides the responses; one read step past the bound.
    QVERIFY2(most_waiting <= quenvaro::EventQueue::RESPONSE_CAPACITY + 8,
             qPrintable(QString::number(most_waiting)));

    QVERIFY(shows_all_in_order(c, written));
    QCOMPARE(count_starting(c.messages(), QStringLiteral("响应过多，已丢弃 ")), 0);
  }

  // 20,000 responses written at once (80 KB: more than the terminal holds,
  // so the board's writes wait for the window): every one is logged, in
  // order.
  void aBurstIsLoggedWholeAndInOrder() {
    constexpr std::size_t burst_size = 20000;
    Console c;
    QVERIFY(c.connect_board());
    quenvaro::Bytes burst;
    for (std::size_t n = 0; n < burst_size; ++n) {
      const quenvaro::Bytes r = quenvaro::testing::ResponseFlood::response(n);
      burst.insert(burst.end(), r.begin(), r.end());
    }
    std::thread board([&] { c.board.write(burst); });
    const bool all = shows_all_in_order(c, burst_size);
    board.join();
    QVERIFY(all);
  }
};

QTEST_MAIN(LinkStateTest)
#include "link_state_test.moc"
