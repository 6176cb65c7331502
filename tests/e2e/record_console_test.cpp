// The real console teaching through hand_ctl record: the window connects to
// the recorder's record-<pid>, the operator presses a gesture and drags a
// slider, and SIGINT ends the recording. The board got what the window sent,
// the file is the operator's actions as a sequence the tool takes, and the
// window's log has nothing in it but its own lines.
#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <regex>

#include "console_fixture.h"
#include "support/bridge_output.h"
#include "support/built_programs.h"
#include "support/ctl_process.h"
#include "support/sim_process.h"

namespace {

using quenvaro::testing::read_lines;

class RecordConsole : public QObject {
  Q_OBJECT

 private slots:
  void teachesAGestureAndADrag() {
    const quenvaro::testing::TempDir runtime;
    // The console's own listing looks here; set before its worker exists.
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    const auto received = runtime.path() / "received.txt";
    quenvaro::testing::SimProcess sim(quenvaro::testing::hand_sim_path(), runtime.path(),
                                      {"--headless", "--record", received.string()});
    const std::string board = sim.first_line();
    QVERIFY(!board.empty());
    const auto taught = runtime.path() / "taught.txt";
    quenvaro::testing::CtlProcess recorder(quenvaro::testing::hand_ctl_path(), runtime.path(),
                                           {"record", taught.string(), "-p", board});
    const std::string path = quenvaro::testing::published_path(recorder, 1);
    QVERIFY2(!path.empty(), recorder.err().c_str());
    QVERIFY(std::filesystem::path(path).filename().string().starts_with("record-"));

    console_test::Console c(std::vector<std::string>{board, path});
    auto* ports = c.find<QComboBox>(QStringLiteral("port_cb"));
    c.find<QPushButton>(QStringLiteral("refresh_btn"))->click();
    ports->setCurrentIndex(ports->findText(QString::fromStdString(path)));
    c.find<QPushButton>(QStringLiteral("connect_btn"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("响应: cmd=0x00 status=OK")),
                             5000);
    c.find<QAbstractButton>(QStringLiteral("gesture_rock"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(read_lines(received).size() >= 2, 5000);
    QTest::qWait(400);  // a pause, written as a sleep
    {
      // At a hand's pace: the window sends what a slider shows once a pace.
      console_test::Drag drag(c.servo_slider(2));
      QVERIFY(drag.caught());
      for (int step = 0; step < 20; ++step) {
        drag.move_by(4);
        QTest::qWait(20);
      }
    }
    QVERIFY(c.queue_empty());
    QTest::qWait(300);
    const QStringList before_end = c.messages();

    recorder.signal(SIGINT);
    QCOMPARE(recorder.wait(), std::optional<int>(0));
    QTRY_VERIFY_WITH_TIMEOUT(!c.connection.connected(), 5000);
    sim.stop(SIGTERM);

    // What the window sent reached the board, byte for byte.
    QStringList sent;
    for (const QString& line : before_end) {
      if (line.startsWith(QStringLiteral("发送: "))) sent << line.mid(4);
    }
    QStringList got;
    for (const std::string& line : read_lines(received)) got << QString::fromStdString(line);
    QCOMPARE(got, sent);
    // Only the window's own lines: connected, sent and answered.
    for (const QString& line : before_end) {
      QVERIFY2(line == QStringLiteral("已连接 ") + QString::fromStdString(path) ||
                   line.startsWith(QStringLiteral("发送: ")) ||
                   line.startsWith(QStringLiteral("响应: ")),
               qPrintable(before_end.join('\n')));
    }

    const std::vector<std::string> lines = read_lines(taught);
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    QVERIFY2(lines.size() >= 5, file.c_str());
    QVERIFY2(lines[0].starts_with("# hand_ctl ") &&
                 lines[0].find(" recording of " + board + ", ") != std::string::npos,
             file.c_str());
    QCOMPARE(lines[1], std::string("rock"));
    QVERIFY2(std::regex_match(lines[2], std::regex(R"(sleep \d+ms)")), file.c_str());
    QVERIFY2(std::regex_match(lines[3], std::regex(R"(angles 90 90 \d+ 90 90 90 90 90)")),
             file.c_str());
    const std::regex move(R"(move 90 90 \d+ 90 90 90 90 90 over \d+ms linear)");
    for (std::size_t i = 4; i < lines.size(); ++i)
      QVERIFY2(std::regex_match(lines[i], move), file.c_str());
    // The last keyframe is where the slider was let go.
    const std::string last = "move 90 90 " + std::to_string(c.servo_slider(2)->value()) + " ";
    QVERIFY2(lines.back().starts_with(last), file.c_str());

    quenvaro::testing::CtlProcess dry(quenvaro::testing::hand_ctl_path(), runtime.path(),
                                      {"run", taught.string(), "--dry-run"});
    QCOMPARE(dry.wait(), std::optional<int>(0));
  }
};

}  // namespace

QTEST_MAIN(RecordConsole)
#include "record_console_test.moc"
