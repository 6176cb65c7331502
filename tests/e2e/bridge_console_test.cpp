// The real console against a hand on another machine, through hand_ctl
// bridge and a real ser2net serving the simulator: the console lists the
// bridge's port, talks to the board through it, and shows the link lost as
// soon as ser2net goes.
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "console_fixture.h"
#include "link/served_board.h"
#include "ports/port_list.h"
#include "support/built_programs.h"
#include "support/ctl_process.h"

namespace {

class BridgeConsole : public QObject {
  Q_OBJECT

 private slots:
  void serverGoneIsShownAtOnce() {
    quenvaro::testing::ServedBoard board;
    const quenvaro::testing::TempDir runtime;
    // The console's own listing looks here; set before its worker exists.
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    quenvaro::testing::CtlProcess bridge(
        quenvaro::testing::hand_ctl_path(), runtime.path(),
        {"bridge", board.ser2net().rfc2217_url(), "--name", "robot"});
    QVERIFY(QTest::qWaitFor([&] { return !quenvaro::ports::list_ports().empty(); }, 10000));
    const std::vector<std::string> listed = quenvaro::ports::list_ports();
    QCOMPARE(listed.size(), std::size_t{1});
    QVERIFY(bridge.out().find(" published as " + listed[0]) != std::string::npos);

    console_test::Console c(listed);
    auto* ports = c.find<QComboBox>(QStringLiteral("port_cb"));
    c.find<QPushButton>(QStringLiteral("refresh_btn"))->click();
    ports->setCurrentIndex(ports->findText(QString::fromStdString(listed[0])));
    c.find<QPushButton>(QStringLiteral("connect_btn"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(QStringLiteral("响应: cmd=0x00 status=OK")),
                             5000);

    board.ser2net().kill();
    // The bridge closes its pty at once: the console's link hangs up.
    QTRY_VERIFY_WITH_TIMEOUT(!c.connection.connected(), 1000);
    const QStringList lines = c.messages();
    QVERIFY2(lines.filter(QStringLiteral("连接中断: ")).size() == 1, qPrintable(lines.join('\n')));
    QCOMPARE(c.status_colour(), QColor(0xFF, 0x00, 0x00));
  }
};

}  // namespace

QTEST_MAIN(BridgeConsole)
#include "bridge_console_test.moc"
