// Long runs and lost boards: many commands of every kind through every line
// // fault at once, and a simulator that dies while commands are queued. What
// they cost (the GUI thread's longest block, the CPU once the board is
// gone) is measured in bench/ (soak_bench, board_lost_bench), not here.

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "busy_operator.h"
#include "support/merged_frames.h"

namespace {

int soak_commands() {
  const char* n = std::getenv("QUENVARO_SOAK_COMMANDS");
  return n != nullptr ? std::atoi(n) : 2000;
}

}  // namespace

class Soak : public QObject {
  Q_OBJECT

 private slots:
  void everyCommandArrivesAndEveryResponseIsShown() {
    e2e::SimConsole link(e2e::soak_faults());
    QVERIFY(link.connect());
    const std::optional<std::vector<std::string>> frames =
        e2e::drive_busy_operator(link, soak_commands());
    QVERIFY2(frames, "the log did not catch up with the line at a pause");
    QVERIFY(link.settle(600'000));

    const std::vector<std::string> received = link.frames_received();
    QCOMPARE(quenvaro::testing::merge_mismatch(*frames, received), std::string());
    QCOMPARE(link.sent_lines(), e2e::sent_lines_for(received));
    const std::vector<std::string> responses = link.responses_sent();
    QCOMPARE(link.response_lines(), e2e::expected_response_lines(responses));
  }

  void boardKilledWhileCommandsAreQueued() {
    e2e::SimConsole link;
    QVERIFY(link.connect());
    auto* slider = link.console->find<QSlider>(QStringLiteral("servo_slider_0"));
    for (int value = 100; value < 160; ++value) slider->setValue(value);  // queued at once
    link.kill_sim();

    QTRY_VERIFY_WITH_TIMEOUT(!link.console->connection.connected(), 5000);
    const QStringList messages = link.console->messages();
    // The hang-up, or a write that failed before it was noticed.
    const auto failed =
        messages.indexOf(QRegularExpression(QStringLiteral("^(连接中断|发送失败): .+")));
    QVERIFY2(failed >= 0, qPrintable(messages.join('\n')));
    QVERIFY(messages.indexOf(QStringLiteral("已断开"), failed) > failed);
    QCOMPARE(link.console->find<QLabel>(QStringLiteral("status_label"))->text(),
             QStringLiteral("● 未连接"));

    // A new board: refresh, connect, and commands go out again.
    link.start_sim();
    QVERIFY(link.connect());
    link.console->find<QPushButton>(QStringLiteral("gesture_rock"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(link.frames_received().back(), std::string("AA 01 00 01"), 5000);
  }
};

QTEST_MAIN(Soak)
#include "soak_test.moc"
