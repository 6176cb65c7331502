// The port drop-down: which entry stays chosen through 刷新, F5 and the
// hardware changing; names shown on one line and opened by their own bytes;
// the hint when nothing is found.
#include <filesystem>
#include <fstream>
#include <memory>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "console/port_box.h"
#include "console_fixture.h"
#include "link/port_watcher.h"
#include "support/temp_dir.h"

using console_test::Console;
using console_test::hex;
using quenvaro::PortInfo;
namespace fs = std::filesystem;

namespace {

quenvaro::console::PortBox* port_box(const QWidget& root) {
  return root.findChild<quenvaro::console::PortBox*>(QStringLiteral("port_cb"));
}

QPushButton* connect_button(const Console& c) {
  return c.find<QPushButton>(QStringLiteral("connect_btn"));
}

// A device node appearing, as devtmpfs makes it.
void make_node(const fs::path& path) { std::ofstream node(path); }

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
    c.gui._refresh_ports();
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

    // Not connected: the operator's choice stays while listed, else the first.
    port_box(c.root)->setCurrentIndex(1);
    c.gui._refresh_ports();
    QCOMPARE(port_box(c.root)->chosen_port(), other.slave_path());
    c.ports = {c.board.slave_path(), plugged.slave_path()};
    c.gui._refresh_ports();
    QCOMPARE(port_box(c.root)->chosen_port(), c.board.slave_path());
  }

  void thePortListFollowsTheHardwareButNotUnderAnOpenList() {
    quenvaro::testing::TempDir dev;  // the /dev the watcher sees
    std::vector<PortInfo> listed = {{"/dev/ttyS4"}};
    QWidget root;
    HandGUI gui(
        &root, [&listed] { return listed; },
        [&dev] {
          return std::make_unique<quenvaro::PortWatcher>(
              quenvaro::PortWatcher::Sources{{dev.path()}, false});
        });
    auto* box = port_box(root);
    QCOMPARE(box->chosen_port(), std::string("/dev/ttyS4"));

    listed = {{"/dev/ttyUSB0", quenvaro::PortKind::Usb, {"FTDI", "FT232R", "A5", ""}},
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
    c.gui._refresh_ports();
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
