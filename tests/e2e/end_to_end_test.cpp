// The real console against the real simulator: every control reaches the
// simulator as the right frame, and the console shows exactly the responses
// the simulator put on the line, through every line fault, and tells a
// silent or vanished board; with two boards, the one chosen stays chosen
// while it is gone.
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <csignal>
#include <functional>

#include "console/port_box.h"
#include "session/gesture_table.h"
#include "sim_console.h"

namespace {

using quenvaro::Bytes;
using quenvaro::CMD;

// One operator action and the frame it must put on the line.
struct Action {
  std::function<void(console_test::Console&)> act;
  std::string frame;
};

// Builds the full frame for a command and payload as spaced hex text, the form of the simulator's
// record and the console's 发送 lines, so frames compare as strings.
std::string frame_hex(std::uint8_t command, const Bytes& payload = {}) {
  return quenvaro::hex_bytes(quenvaro::build_frame(command, payload));
}

// The button is looked up by object name only when the action runs, so the list can be built
// before any console exists.
std::function<void(console_test::Console&)> click(const QString& name) {
  return [name](console_test::Console& c) { c.find<QAbstractButton>(name)->click(); };
}

std::function<void(console_test::Console&)> move(const QString& slider, int value) {
  // Through the slider's own value, as assistive tools do it.
  return [slider, value](console_test::Console& c) { c.find<QSlider>(slider)->setValue(value); };
}

// Order matters: each slider frame carries all eight angles as left by the actions before it, so
// moving or dropping an action changes the later expected frames.
std::vector<Action> every_control() {
  std::vector<Action> actions;
  // One button per entry of the gesture table, named gesture_ plus the command's name, each
  // sending a bare command frame.
  for (const auto& gesture : quenvaro::session::GESTURES) {
    const QString name = QString::fromStdString(quenvaro::command_name(gesture.command));
    actions.push_back({click(QStringLiteral("gesture_") + name), frame_hex(gesture.command)});
  }
  const std::uint8_t direct = CMD.at("direct");
  actions.push_back({click(QStringLiteral("stop_btn")), frame_hex(CMD.at("stop"))});
  actions.push_back({click(QStringLiteral("repeat_btn")), frame_hex(CMD.at("repeat"))});
  actions.push_back({click(QStringLiteral("side_L")), frame_hex(CMD.at("set_side"), {2})});
  actions.push_back({click(QStringLiteral("side_R")), frame_hex(CMD.at("set_side"), {1})});
  actions.push_back({move(QStringLiteral("servo_slider_2"), 130),
                     frame_hex(direct, {90, 90, 130, 90, 90, 90, 90, 90})});
  // Traced from the expected frames: flex 30 on pair 1 puts the third and fourth servos at 120 and
  // 60, 90 plus and minus 30; base 100 then gives 130 and 70, 100 plus and minus 30.
  actions.push_back({move(QStringLiteral("diff_flex_slider_1"), 30),
                     frame_hex(direct, {90, 90, 120, 60, 90, 90, 90, 90})});
  actions.push_back({move(QStringLiteral("diff_base_slider_1"), 100),
                     frame_hex(direct, {90, 90, 130, 70, 90, 90, 90, 90})});
  // Both mid buttons leave all eight servos at 90, so a second pass through this list starts from
  // the same angles and produces the same frames.
  actions.push_back({click(QStringLiteral("all_mid_btn")), frame_hex(direct, Bytes(8, 90))});
  actions.push_back({click(QStringLiteral("diff_mid_btn")), frame_hex(direct, Bytes(8, 90))});
  return actions;
}

// Runs the actions a little apart, as a quick operator would.
std::vector<std::string> perform(console_test::Console& console,
                                 const std::vector<Action>& actions) {
  // connect() has already waited for this NOP in the simulator's record, so the expected list
  // starts with it.
  std::vector<std::string> frames{"AA 00 00 00"};  // the connect's NOP
  const std::string stop = frame_hex(CMD.at("stop"));
  for (const Action& a : actions) {
    // A stop pressed while frames are still queued abandons the run with an empty list, which can
    // never equal the simulator's record since that holds at least the NOP.
    if (a.frame == stop && !console.queue_empty()) return {};
    a.act(console);
    frames.push_back(a.frame);
    QTest::qWait(40);
  }
  return frames;
}

}  // namespace

class EndToEnd : public QObject {
  Q_OBJECT

 private slots:
  // The simulator's published port has to be the last entry of the listing the console was given.
  void consoleListsThePublishedPort() {
    e2e::SimConsole link;
    QVERIFY(!link.port.empty());
    QVERIFY(link.console->ports.back() == link.port);
  }

  void everyControlReachesTheSimulator() {
    e2e::SimConsole link;
    QVERIFY(link.connect());
    const std::vector<std::string> frames = perform(*link.console, every_control());
    QVERIFY(link.settle(20000));

    // The simulator received exactly the expected frames in order, and the console logged one 发送
    // line for each.
    QCOMPARE(link.frames_received(), frames);
    QCOMPARE(link.sent_lines(), e2e::sent_lines_for(frames));
    const QStringList responses = link.response_lines();
    // Each response the simulator recorded must appear as the line expected_response_line derives
    // from it, in the same order, with no extra lines.
    QCOMPARE(responses, e2e::expected_response_lines(link.responses_sent()));
    QVERIFY(responses.contains(QStringLiteral("响应: cmd=0x01 status=OK")));
    QVERIFY(responses.contains(QStringLiteral("响应: cmd=0x01 status=完成")));
    QVERIFY(responses.contains(QStringLiteral("响应: cmd=0xF1 status=OK")));
  }

  void lineFaultsShowExactlyWhatWasSent_data() {
    QTest::addColumn<QStringList>("faults");
    // Split pieces 10 ms apart: far inside the reader's 100 ms wait for the
    // rest of a frame, even when a loaded machine stalls the board.
    QTest::newRow("noise") << QStringList{"--noise=0.5"};
    QTest::newRow("split") << QStringList{"--split=0.5", "--split-gap=10"};
    QTest::newRow("corrupt") << QStringList{"--corrupt=0.5"};
    QTest::newRow("drop") << QStringList{"--drop=0.5"};
    QTest::newRow("all") << QStringList{"--noise=0.3",   "--split=0.3", "--split-gap=10",
                                        "--corrupt=0.3", "--drop=0.3",  "--delay=0.1",
                                        "--delay-by=200"};
  }

  void lineFaultsShowExactlyWhatWasSent() {
    QFETCH(QStringList, faults);
    std::vector<std::string> args{"--seed", "5"};
    for (const QString& f : faults) args.push_back(f.toStdString());
    e2e::SimConsole link(args);
    QVERIFY(link.connect());
    std::vector<Action> actions = every_control();
    // Copied first: inserting a range of a vector into that same vector is not allowed, since the
    // insert may reallocate the storage it reads from.
    const std::vector<Action> twice = actions;
    actions.insert(actions.end(), twice.begin(), twice.end());
    const std::vector<std::string> frames = perform(*link.console, actions);
    QVERIFY(link.settle(30000));

    QCOMPARE(link.frames_received(), frames);
    QCOMPARE(link.sent_lines(), e2e::sent_lines_for(frames));
    const QStringList responses = link.response_lines();
    QCOMPARE(responses, e2e::expected_response_lines(link.responses_sent()));
    // With corruption on, at least one response must have failed the check and shown as a 响应校验错误
    // line.
    if (faults.join(' ').contains(QStringLiteral("corrupt"))) {
      QVERIFY(!responses.filter(QStringLiteral("响应校验错误: ")).isEmpty());
    }
    QVERIFY(link.console->connection.connected());
  }

  void silentBoardIsShownAndAnAnswerTurnsItGreen() {
    e2e::SimConsole link;
    QVERIFY(link.connect());
    console_test::Console& c = *link.console;
    const QString port = QString::fromStdString(link.port);
    const auto rock = [&c] { c.find<QPushButton>(QStringLiteral("gesture_rock"))->click(); };
    const auto switch_silent = [&link] {
      ::kill(link.sim->pid(), SIGUSR1);  // 不应答 on, or off again
      QTest::qWait(200);                 // the board takes it in its next pass
    };

    // First toggle: the board stops answering, so the console reports the missing response and
    // marks the port 无应答 in amber.
    switch_silent();
    rock();
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("未收到响应: cmd=0x01")), 5000);
    QCOMPARE(c.status_text(), QStringLiteral("● ") + port + QStringLiteral(" (无应答)"));
    QCOMPARE(c.status_colour(), QColor(0xB8, 0x86, 0x0B));

    // Second toggle: the board answers again, and one answered command restores the plain port
    // text in green.
    switch_silent();
    rock();
    QTRY_VERIFY_WITH_TIMEOUT(c.status_text() == QStringLiteral("● ") + port, 5000);
    QCOMPARE(c.status_colour(), QColor(0x00, 0x80, 0x00));
    // The answered rock must not add a second missing-response line.
    QCOMPARE(c.count(QStringLiteral("未收到响应: cmd=0x01")), 1);
  }

  // The simulator ended between 刷新 and 连接: the list is out of date, and
  // the operator is sent to read it again.
  void aBoardGoneSinceTheListingSendsTheOperatorToRefresh() {
    e2e::SimConsole link;
    console_test::Console& c = *link.console;
    auto* ports = c.find<QComboBox>(QStringLiteral("port_cb"));
    ports->setCurrentIndex(ports->findText(QString::fromStdString(link.port)));
    // The port is chosen while the simulator still runs and only then killed, so the box still
    // offers a port that no longer exists.
    link.kill_sim();
    c.find<QPushButton>(QStringLiteral("connect_btn"))->click();
    QCOMPARE(c.messages().last(), QStringLiteral("连接失败: ") + QString::fromStdString(link.port) +
                                      QStringLiteral(": 模拟控制板已不在运行，请按 刷新 (F5)"));
    QVERIFY(!c.connection.connected());
  }

  void aChosenBoardGoneIsNeverTradedForAnother_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("断开 while connected, then switched back") << false;
    QTest::newRow("killed while chosen, then 刷新") << true;
  }

  void aChosenBoardGoneIsNeverTradedForAnother() {
    QFETCH(bool, killed);
    const quenvaro::testing::TempDir runtime;
    // Where the console lists and watches published boards; before it exists.
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    e2e::Hand first(runtime.path(), "first");
    e2e::Hand second(runtime.path(), "second");
    QVERIFY(!first.port.empty() && !second.port.empty());
    console_test::Console c(console_test::Console::SystemPorts{});
    auto* box = c.find<quenvaro::console::PortBox>(QStringLiteral("port_cb"));
    auto* connect = c.find<QPushButton>(QStringLiteral("connect_btn"));
    const QString name = QString::fromStdString(second.port);
    // Both boards are listed and the second is chosen, so any frame at the first would mean the
    // console traded boards.
    QVERIFY(box->findText(QString::fromStdString(first.port)) >= 0);
    box->setCurrentIndex(box->findText(name));

    if (killed) {
      // Killed row: the chosen board vanishes with no connection open, and 刷新 reads a listing
      // without it.
      second.sim.stop(SIGKILL);
      c.find<QPushButton>(QStringLiteral("refresh_btn"))->click();
    } else {
      connect->click();
      // Connected row: the NOP arriving proves the connection before SIGUSR2 takes the board away
      // and the console notices the loss.
      QTRY_VERIFY_WITH_TIMEOUT(second.frames() == std::vector<std::string>{"AA 00 00 00"}, 5000);
      ::kill(second.sim.pid(), SIGUSR2);  // 断开: its port closes and its name goes
      QTRY_VERIFY_WITH_TIMEOUT(!c.connection.connected(), 5000);
    }
    // Either way the box keeps the vanished board as its choice, marked 已断开, instead of moving to
    // the first board.
    QTRY_VERIFY_WITH_TIMEOUT(box->choice_gone(), 5000);
    QCOMPARE(box->chosen_port(), second.port);
    QCOMPARE(box->currentText(), name + QStringLiteral(" (已断开)"));

    // Counted before the refused connect, so the check after reconnecting can demand exactly one
    // new frame.
    const std::size_t received = second.frames().size();
    connect->click();
    QCOMPARE(c.messages().last(),
             QStringLiteral("连接失败: ") + name +
                 QStringLiteral(": 已断开，未打开任何串口（重新出现时自动选中）"));
    QVERIFY(!c.connection.connected());
    QVERIFY(first.frames().empty());
    // A killed simulator cannot come back, so that row ends here.
    if (killed) return;

    ::kill(second.sim.pid(), SIGUSR2);                    // back, under the same name
    QTRY_VERIFY_WITH_TIMEOUT(!box->choice_gone(), 5000);  // the port watch, nobody pressing 刷新
    QCOMPARE(box->chosen_port(), second.port);
    connect->click();
    QVERIFY(c.connection.connected());
    // Exactly one more frame, the connect's NOP, and still nothing at the first board.
    QTRY_VERIFY_WITH_TIMEOUT(second.frames().size() == received + 1, 5000);
    QCOMPARE(second.frames().back(), std::string("AA 00 00 00"));
    QVERIFY(first.frames().empty());
  }

  void boardGoneWhileIdleDisconnects_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("断开: the board closes its port") << false;
    QTest::newRow("the simulator is killed") << true;
  }

  void boardGoneWhileIdleDisconnects() {
    QFETCH(bool, killed);
    // In the row without a kill, the simulator's --hang-up-after option makes it close its port by
    // itself.
    e2e::SimConsole link(killed ? std::vector<std::string>{}
                                : std::vector<std::string>{"--hang-up-after", "300"});
    QVERIFY(link.connect());
    if (killed) {
      // Waits for the answer to the connect's NOP, so the kill comes after the connection is
      // complete.
      QTRY_VERIFY_WITH_TIMEOUT(
          link.console->messages().contains(QStringLiteral("响应: cmd=0x00 status=OK")), 5000);
      link.kill_sim();
    }
    console_test::Console& c = *link.console;  // nobody touches it
    QTRY_VERIFY_WITH_TIMEOUT(!c.connection.connected(), 5000);
    const QStringList lines = c.messages();
    // Loss shows as a 连接中断 line directly followed by 已断开, and the window returns to its
    // unconnected state: red status and a 连接 button.
    QCOMPARE(lines.last(), QStringLiteral("已断开"));
    QVERIFY2(lines[lines.size() - 2].startsWith(QStringLiteral("连接中断: ")),
             qPrintable(lines.join('\n')));
    QCOMPARE(c.status_text(), QStringLiteral("● 未连接"));
    QCOMPARE(c.status_colour(), QColor(0xFF, 0x00, 0x00));
    QCOMPARE(c.find<QPushButton>(QStringLiteral("connect_btn"))->text(), QStringLiteral("连接"));
  }
};

QTEST_MAIN(EndToEnd)
#include "end_to_end_test.moc"
