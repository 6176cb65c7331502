// The port drop-down: which entry stays chosen through 刷新, F5 and the
// hardware changing, a chosen port gone kept as such and never traded for
// another; names shown on one line and opened by their own bytes; the hint
// when nothing is found.
#include <filesystem>
#include <fstream>
#include <memory>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "console/port_box.h"
#include "console_fixture.h"
#include "ports/port_watcher.h"
#include "support/temp_dir.h"

using console_test::Console;
using console_test::hex;
using quenvaro::console::PortChoice;
using quenvaro::ports::PortInfo;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;
Q_DECLARE_METATYPE(Names)

namespace {

quenvaro::console::PortBox* port_box(const QWidget& root) {
  return root.findChild<quenvaro::console::PortBox*>(QStringLiteral("port_cb"));
}

QPushButton* connect_button(const Console& c) {
  return c.find<QPushButton>(QStringLiteral("connect_btn"));
}

// A device node appearing, as devtmpfs makes it.
void make_node(const fs::path& path) { std::ofstream node(path); }

const QString GONE = QStringLiteral(" (已断开)");

const QString NO_PORTS =
    QStringLiteral("未找到串口：请连接控制板或启动 hand_sim，然后按 刷新 (F5)");

}  // namespace

class PortChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void refreshKeepsTheChosenPortAndWhileConnectedTheOpenOne() {
    quenvaro::testing::PtyPair other;
    Console c({other.slave_path()});
    c.ports = {other.slave_path(), c.board.slave_path()};
    c.click(QStringLiteral("refresh_btn"));
    port_box(c.root)->setCurrentIndex(1);
    QVERIFY(c.connect_board());

    // A new device appears ahead of it; the operator points at another entry.
    quenvaro::testing::PtyPair plugged;
    c.ports = {plugged.slave_path(), other.slave_path(), c.board.slave_path()};
    port_box(c.root)->setCurrentIndex(0);
    QVERIFY(c.show_active());
    QTest::keyClick(&c.root, Qt::Key_F5);
    QCOMPARE(port_box(c.root)->chosen_port(), c.board.slave_path());

    // 断开 then 连接 opens the same device again, not the first listed.
    connect_button(c)->click();
    QVERIFY(c.connect_board());
    QVERIFY(plugged.drain().empty());
    QVERIFY(other.drain().empty());
    connect_button(c)->click();

    // Not connected: the operator's choice stays while listed.
    port_box(c.root)->setCurrentIndex(1);
    c.click(QStringLiteral("refresh_btn"));
    QCOMPARE(port_box(c.root)->chosen_port(), other.slave_path());
  }

  void theChoiceAfterAListing_data() {
    QTest::addColumn<Names>("listed");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("by_operator");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("gone");
    const Names ab{"/dev/ttyA", "/dev/ttyB"};
    QTest::newRow("nothing chosen yet: the first") << ab << "" << false << "/dev/ttyA" << false;
    QTest::newRow("listed: kept") << ab << "/dev/ttyB" << true << "/dev/ttyB" << false;
    QTest::newRow("nobody's, not listed: the first")
        << ab << "/dev/ttyC" << false << "/dev/ttyA" << false;
    QTest::newRow("the operator's, not listed: gone")
        << ab << "/dev/ttyC" << true << "/dev/ttyC" << true;
    QTest::newRow("the operator's, none listed: gone")
        << Names{} << "/dev/ttyC" << true << "/dev/ttyC" << true;
    QTest::newRow("nobody's, none listed: the name stays")
        << Names{} << "/dev/ttyC" << false << "/dev/ttyC" << false;
    QTest::newRow("none at all") << Names{} << "" << true << "" << false;
  }

  void theChoiceAfterAListing() {
    QFETCH(Names, listed);
    QFETCH(QString, current);
    QFETCH(bool, by_operator);
    QFETCH(QString, chosen);
    QFETCH(bool, gone);
    const PortChoice choice =
        quenvaro::console::choose_port(listed, current.toStdString(), by_operator);
    QCOMPARE(QString::fromStdString(choice.port), chosen);
    QCOMPARE(choice.gone, gone);
  }

  // Two boards on the desk; the one the operator chose goes away and comes
  // back: the other is never chosen in its place.
  void aChosenPortGoneStaysChosenAndOpensNothing() {
    quenvaro::testing::PtyPair first;
    Console c({first.slave_path()});
    c.ports = {first.slave_path(), c.board.slave_path()};
    c.click(QStringLiteral("refresh_btn"));
    auto* box = port_box(c.root);
    box->setCurrentIndex(1);
    const QString name = QString::fromStdString(c.board.slave_path());

    c.ports = {first.slave_path()};
    c.find<QPushButton>(QStringLiteral("refresh_btn"))->click();
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->chosen_port(), c.board.slave_path());
    QVERIFY(box->choice_gone());
    QCOMPARE(box->currentText(), name + GONE);
    QCOMPARE(box->itemData(1, Qt::AccessibleTextRole).toString(), name + GONE);
    QCOMPARE(box->accessibleDescription(), QStringLiteral("已断开，重新出现时自动选中"));
    QVERIFY(!qobject_cast<QStandardItemModel*>(box->model())->item(1)->isEnabled());
    QVERIFY(c.chosen_port().endsWith(GONE));

    connect_button(c)->click();
    QCOMPARE(c.messages().last(),
             QStringLiteral("连接失败: ") + name +
                 QStringLiteral(": 已断开，未打开任何串口（重新出现时自动选中）"));
    QVERIFY(!c.connection.connected());
    QVERIFY(first.drain().empty());

    c.ports.clear();  // nothing left at all: still the same choice
    c.click(QStringLiteral("refresh_btn"));
    QCOMPARE(box->count(), 1);
    QVERIFY(box->choice_gone());

    c.ports = {first.slave_path(), c.board.slave_path()};  // back under its name
    c.click(QStringLiteral("refresh_btn"));
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->chosen_port(), c.board.slave_path());
    QVERIFY(!box->choice_gone());
    QCOMPARE(box->currentText(), name);
    QVERIFY(c.connect_board());
    QVERIFY(first.drain().empty());

    // Connected and its name gone from the list: still the open port, gone.
    c.ports = {first.slave_path()};
    c.click(QStringLiteral("refresh_btn"));
    QCOMPARE(box->chosen_port(), c.board.slave_path());
    QVERIFY(box->choice_gone());
  }

  void thePortListFollowsTheHardwareButNotUnderAnOpenList() {
    quenvaro::testing::TempDir dev;  // the /dev the watcher sees
    std::vector<PortInfo> listed = {{"/dev/ttyS4"}};
    QWidget root;
    quenvaro::session::Connection connection;
    quenvaro::console::HandGUI gui(
        &root, connection, [&listed] { return listed; },
        [&dev] {
          return std::make_unique<quenvaro::ports::PortWatcher>(
              quenvaro::ports::PortWatcher::Sources{{dev.path()}, false});
        });
    auto* box = port_box(root);
    QCOMPARE(box->chosen_port(), std::string("/dev/ttyS4"));

    listed = {{"/dev/ttyUSB0", quenvaro::ports::PortKind::Usb, {"FTDI", "FT232R", "A5", ""}},
              {"/dev/ttyS4"}};
    make_node(dev.path() / "ttyUSB0");  // plugged in: the node appears
    QTRY_COMPARE_WITH_TIMEOUT(box->count(), 2, 5000);
    QCOMPARE(box->chosen_port(), std::string("/dev/ttyS4"));
    QCOMPARE(box->itemData(0, Qt::ToolTipRole).toString(),
             QStringLiteral("/dev/ttyUSB0\n制造商 FTDI，产品 FT232R，序列号 A5"));

    listed = {{"/dev/ttyS4"}};
    fs::remove(dev.path() / "ttyUSB0");  // pulled out
    QTRY_COMPARE_WITH_TIMEOUT(box->count(), 1, 5000);

    root.show();
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    listed = {{"/dev/ttyACM0"}, {"/dev/ttyS4"}};
    make_node(dev.path() / "ttyACM0");
    QTest::qWait(600);  // the change has arrived and waits for the list to close
    QCOMPARE(box->count(), 1);
    box->hidePopup();
    QTRY_COMPARE_WITH_TIMEOUT(box->count(), 2, 5000);
    QCOMPARE(box->chosen_port(), std::string("/dev/ttyS4"));
  }

  void aNameIsShownOnOneLineAndOpenedByItsOwnBytes() {
    Console c({"/dev/quenvaro-no\nsuch"});
    QCOMPARE(port_box(c.root)->itemText(0), QStringLiteral("/dev/quenvaro-no\\nsuch"));
    connect_button(c)->click();
    QCOMPARE(c.messages(),
             QStringList{QStringLiteral("连接失败: /dev/quenvaro-no\\nsuch: 设备不存在，可能已拔出 "
                                        "(No such file or directory)")});

    quenvaro::testing::TempDir dir;
    const std::string link = (dir.path() / "ttyUSB\xff").string();  // no UTF-8
    fs::create_symlink(c.board.slave_path(), link);
    c.ports = {link};
    c.click(QStringLiteral("refresh_btn"));
    QCOMPARE(port_box(c.root)->itemText(0),
             QString::fromStdString((dir.path() / "ttyUSB\uFFFD").string()));
    QVERIFY(c.connect_board());
  }

  void anEmptyListAfterRefreshSaysWhatToDo() {
    Console c(std::vector<std::string>{});
    QVERIFY(c.messages().isEmpty());  // not while the window is being built
    c.find<QPushButton>(QStringLiteral("refresh_btn"))->click();
    QCOMPARE(c.messages(), QStringList{NO_PORTS});
  }
};

QTEST_MAIN(PortChoiceTest)
#include "port_choice_test.moc"
