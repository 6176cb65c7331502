// The window, its connection bar, the log and the traffic display, driven
// through the real widgets with a pseudo-terminal playing the board.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <thread>

#include "console/port_box.h"
#include "console/status_label.h"
#include "console_fixture.h"
#include "link/posix_serial_port.h"
#include "session/open_hand_port.h"
#include "support/temp_dir.h"

using console_test::Console;
using console_test::hex;
using console_test::NOT_CONNECTED;
using quenvaro::Bytes;
using namespace std::chrono_literals;

namespace {

// The serial layer's own message for a port it cannot open.
QString open_failure(const std::string& port) {
  // Opens the port as the session layer does and returns the SerialError text, so the expected log
  // line uses the serial layer's own wording; if the open succeeds its result is discarded and an
  // empty string comes back, which the caller rejects.
  try {
    quenvaro::session::open_hand_port(port, {});
  } catch (const quenvaro::SerialError& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

QPushButton* connect_button(const Console& c) {
  return c.find<QPushButton>(QStringLiteral("connect_btn"));
}

QComboBox* port_list(const Console& c) { return c.find<QComboBox>(QStringLiteral("port_cb")); }

// Disconnected means all three agree: no connection, the button offering to connect, and the
// not-connected status in red.
bool shows_disconnected(const Console& c) {
  return !c.connection.connected() && connect_button(c)->text() == QStringLiteral("连接") &&
         c.status_text() == QStringLiteral("● 未连接") && c.status_colour() == QColor(Qt::red);
}

// Connected means the button offers to disconnect and the status is the bullet, a space and
// exactly the port path, in green.
bool shows_connected(const Console& c, const std::string& port) {
  return c.connection.connected() && connect_button(c)->text() == QStringLiteral("断开") &&
         c.status_text() == QStringLiteral("● ") + QString::fromStdString(port) &&
         c.status_colour() == QColor(0, 128, 0);
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsDisconnectedWithThePortsListed() {
    // Ports are listed in the order the lister returned them, not sorted, and the first becomes
    // the choice.
    Console c({"/dev/ttyB", "/dev/ttyA"});
    QCOMPARE(c.root.windowTitle(), QStringLiteral("Quenvaro 灵巧手控制台"));
    QCOMPARE(c.root.size(), QSize(720, 600));
    // Everything fits at the opening size, so it is not overridden on show.
    QVERIFY(c.root.minimumSizeHint().width() <= 720 && c.root.minimumSizeHint().height() <= 600);
    QVERIFY(shows_disconnected(c));
    QCOMPARE(port_list(c)->count(), 2);
    QCOMPARE(port_list(c)->itemText(0), QStringLiteral("/dev/ttyB"));  // as reported
    QCOMPARE(c.chosen_port(), QStringLiteral("/dev/ttyB"));
    QVERIFY(c.messages().isEmpty());
  }

  void refreshKeepsTheLastNameWhenNoPortIsLeft() {
    Console c({"/dev/ttyA"});
    // A refresh chooses the first of the new list rather than keeping a pick; once the list is
    // empty the last choice, /dev/ttyC, survives, so connect still tries it and logs a failure.
    c.ports = {"/dev/ttyC", "/dev/ttyD"};
    c.find<QPushButton>(QStringLiteral("refresh_btn"))->click();
    QCOMPARE(port_list(c)->itemText(1), QStringLiteral("/dev/ttyD"));
    QCOMPARE(c.chosen_port(), QStringLiteral("/dev/ttyC"));  // by the list, not the operator
    c.ports.clear();
    c.click(QStringLiteral("refresh_btn"));
    QCOMPARE(port_list(c)->count(), 0);
    QCOMPARE(c.chosen_port(), QStringLiteral("/dev/ttyC"));
    // The kept name is still the one a connect tries.
    connect_button(c)->click();
    QVERIFY(c.messages().last().startsWith(QStringLiteral("连接失败: ")));
  }

  void connectWithoutAPort() {
    Console c(std::vector<std::string>{});
    // With no port, connect logs only the prompt line and stays disconnected.
    connect_button(c)->click();
    QCOMPARE(c.messages(), QStringList{QStringLiteral("请选择串口")});
    QVERIFY(shows_disconnected(c));
  }

  void connectFailureLeavesTheBarAndALaterConnectWorks_data() {
    QTest::addColumn<bool>("busy");
    QTest::newRow("missing port") << false;
    QTest::newRow("port held by another program") << true;
  }

  void connectFailureLeavesTheBarAndALaterConnectWorks() {
    QFETCH(bool, busy);
    quenvaro::testing::PtyPair held;
    std::unique_ptr<quenvaro::SerialPort> holder;
    std::string port = "/dev/quenvaro-no-such-port";
    // In the busy row the pty's slave is opened first and kept by holder, so the console's open of
    // the same path fails while it lives; the expected reason comes from open_failure, so the log
    // must carry the exact message.
    if (busy) {
      port = held.slave_path();
      holder = quenvaro::open_posix_port(port, {});
    }
    const QString reason = open_failure(port);
    QVERIFY(!reason.isEmpty());

    Console c({port});
    connect_button(c)->click();
    QCOMPARE(c.messages(), QStringList{QStringLiteral("连接失败: ") + reason});
    QVERIFY(shows_disconnected(c));

    // Refreshing to the board's pty then connects normally, proving the failure left no state
    // behind.
    c.ports = {c.board.slave_path()};
    c.click(QStringLiteral("refresh_btn"));
    QVERIFY(c.connect_board());
    QVERIFY(shows_connected(c, c.board.slave_path()));
  }

  void connectSendsNopAndDisconnectRestoresTheBar() {
    Console c;
    const std::string port = c.board.slave_path();
    QVERIFY(c.connect_board());
    QVERIFY(shows_connected(c, port));
    // Connecting logs the port, then the nop frame.
    QTRY_COMPARE(c.messages(),
                 (QStringList{QStringLiteral("已连接 ") + QString::fromStdString(port),
                              QStringLiteral("发送: AA 00 00 00")}));

    connect_button(c)->click();
    QVERIFY(shows_disconnected(c));
    QCOMPARE(c.messages().last(), QStringLiteral("已断开"));

    // The same worker again, with a fresh connection.
    const auto first = c.connection.worker().connection_id();
    QVERIFY(c.connect_board());
    QCOMPARE(c.connection.worker().connection_id(), first + 1);
    c.click(QStringLiteral("gesture_rock"));
    QCOMPARE(c.read_frame(), hex("AA 01 00 01"));
  }

  void sendWhileDisconnectedQueuesNothing() {
    Console c;
    // A click before connecting and one after disconnecting each log the not-connected line;
    // neither reaches the transmit queue or the board.
    c.click(QStringLiteral("gesture_rock"));
    QVERIFY(c.connect_board());
    connect_button(c)->click();
    c.click(QStringLiteral("gesture_rock"));
    QCOMPARE(c.count(NOT_CONNECTED), 2);
    QCOMPARE(c.connection.worker().tx_queue.size(), std::size_t{0});
    QVERIFY(c.board.drain().empty());
  }

  void responsesAreCheckedAndDecoded_data() {
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("line");
    // Responses are BB, command, status, check byte; in every valid row the check is command XOR
    // status (0xF0 ^ 0x10 = 0xE0, 0x0C ^ 0x20 = 0x2C), and 02 breaks it in the last. A failed
    // check logs the raw bytes; an unnamed status shows in hex.
    QTest::newRow("ok") << "BB 01 00 01" << QStringLiteral("响应: cmd=0x01 status=OK");
    QTest::newRow("done") << "BB F0 10 E0" << QStringLiteral("响应: cmd=0xF0 status=完成");
    QTest::newRow("unnamed") << "BB 0C 20 2C" << QStringLiteral("响应: cmd=0x0C status=0x20");
    QTest::newRow("bad checksum") << "BB 01 00 02" << QStringLiteral("响应校验错误: BB 01 00 02");
  }

  void responsesAreCheckedAndDecoded() {
    QFETCH(QString, response);
    QFETCH(QString, line);
    Console c;
    QVERIFY(c.connect_board());
    c.click(QStringLiteral("gesture_rock"));
    QCOMPARE(c.read_frame(), hex("AA 01 00 01"));
    // The board answers only after the command has been read, which is why the sent line must
    // precede the response line.
    c.board.write(hex(response.toLatin1().constData()));  // answered at once
    QTRY_VERIFY_WITH_TIMEOUT(c.messages().contains(line), 5000);
    // The command's line comes before its answer's.
    QVERIFY(c.messages().indexOf(QStringLiteral("发送: AA 01 00 01")) < c.messages().indexOf(line));
  }

  void boardVanishingDisconnectsAndAFreshPortWorks() {
    Console c;
    QVERIFY(c.connect_board());
    // Closing the pty's master makes the next write fail.
    c.board.close_master();
    c.click(QStringLiteral("gesture_rock"));
    QTRY_VERIFY_WITH_TIMEOUT(shows_disconnected(c), 5000);
    const QStringList lines = c.messages();
    const auto failure = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
      // The prefix is six characters, so size() > 6 demands a reason after it.
      return l.startsWith(QStringLiteral("连接中断: ")) && l.size() > 6;
    });
    QVERIFY2(failure != lines.end(), qPrintable(lines.join('\n')));
    QCOMPARE(lines.last(), QStringLiteral("已断开"));

    quenvaro::testing::PtyPair fresh;
    c.ports = {fresh.slave_path()};
    c.click(QStringLiteral("refresh_btn"));
    // The lost board stays chosen (gone) until the operator picks another.
    port_list(c)->setCurrentIndex(0);
    connect_button(c)->click();
    QVERIFY(shows_connected(c, fresh.slave_path()));
    // The fresh board receives the nop on connect.
    QCOMPARE(fresh.read(4), hex("AA 00 00 00"));
  }

  // The first board hangs up, and before the window has drained its news
  // the operator disconnects and connects to a second one: the old
  // connection's failure is told, the new connection stays.
  void failureOfAnEarlierConnectionKeepsTheCurrentOne() {
    quenvaro::testing::PtyPair second;
    Console c;
    c.ports.push_back(second.slave_path());
    QVERIFY(c.connect_board());
    c.board.close_master();
    // The worker's news of the hang-up waits behind the nop's, untaken: the
    // event loop does not run until the second connect is made.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polling with sleep_for rather than qWait keeps the event loop from taking the worker's
    // messages; exactly two must wait before the operator acts.
    while (c.connection.worker().rx_queue.size() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    QCOMPARE(c.connection.worker().rx_queue.size(), std::size_t{2});
    connect_button(c)->click();  // 断开
    // Index 1 is the second board, appended after the fixture's own port.
    port_list(c)->setCurrentIndex(1);
    connect_button(c)->click();  // 连接, to the second board
    QCOMPARE(second.read(4), hex("AA 00 00 00"));

    // Two nop lines, one per connection; the old failure is still reported, yet the second
    // connection stays up with only one disconnect line.
    QTRY_VERIFY(c.count(QStringLiteral("发送: AA 00 00 00")) == 2);
    const QStringList lines = c.messages();
    const auto failure = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
      return l.startsWith(QStringLiteral("连接中断: "));
    });
    QVERIFY2(failure != lines.end(), qPrintable(lines.join('\n')));
    QVERIFY(shows_connected(c, second.slave_path()));
    QCOMPARE(c.count(QStringLiteral("已断开")), 1);  // the operator's, not the failure's
  }

  void longPortNamesAreElidedAndListedWhole() {
    const QString sim = QStringLiteral("/run/user/1000/quenvaro-ports-0/hand-sim-18565");
    Console c({sim.toStdString(), "/dev/ttyUSB0"});
    Console short_names({"/dev/ttyUSB0"});
    // Both consoles are shown so the box holding a long name can be compared with one holding only
    // a short name: equal widths mean long names do not widen it.
    for (QWidget* root : {&c.root, &short_names.root}) {
      root->show();
      QVERIFY(QTest::qWaitForWindowExposed(root));
    }
    auto* box = dynamic_cast<quenvaro::console::PortBox*>(port_list(c));
    QVERIFY(box);
    QCOMPARE(box->width(), port_list(short_names)->width());  // the names do not widen it
    // The closed box elides from the front, keeping the last path component, while both tooltips
    // begin with the full path and the open list is at least as wide as that path's text.
    QCOMPARE(box->shown_text(), QStringLiteral("…/hand-sim-18565"));
    // The tooltip's first line is the whole name; what the port is follows.
    QCOMPARE(box->toolTip().section(QLatin1Char('\n'), 0, 0), sim);
    QCOMPARE(box->itemText(0), sim);
    QCOMPARE(box->itemData(0, Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 0, 0), sim);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QVERIFY(box->view()->width() >= box->view()->fontMetrics().horizontalAdvance(sim));
    box->hidePopup();

    box->setCurrentIndex(1);
    // A name that fits is shown unelided.
    QCOMPARE(box->shown_text(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(box->toolTip().section(QLatin1Char('\n'), 0, 0), QStringLiteral("/dev/ttyUSB0"));
  }

  void longPortNameInTheStatusDoesNotWidenTheWindow() {
    quenvaro::testing::TempDir dir;
    const auto folder = dir.path() / "quenvaro-ports-of-a-test-rig-with-a-rather-long-name";
    std::filesystem::create_directory(folder);
    // A symlink with a long folder and file name points at the board's pty, putting a long path
    // into the status label while the window stays 720 wide.
    const auto link = folder / "hand-sim-on-the-bench-beside-the-window-18565";
    Console c;
    std::filesystem::create_symlink(c.board.slave_path(), link);
    c.ports = {link.string()};
    c.click(QStringLiteral("refresh_btn"));
    c.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.root));
    QVERIFY(c.connect_board());
    // The nop goes unanswered: the longest text the label has.
    const QString whole =
        QStringLiteral("● ") + QString::fromStdString(link.string()) + QStringLiteral(" (无应答)");
    // The board never answers, so the status settles on the no-answer suffix; the wait allows up
    // to 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(c.status_text(), whole, 5000);
    // One more pass of events lets the layout follow the text change before geometry is measured.
    QApplication::processEvents();

    QCOMPARE(c.root.width(), 720);
    QVERIFY(c.root.minimumSizeHint().width() <= 720);
    auto* label = dynamic_cast<quenvaro::console::StatusLabel*>(
        c.find<QLabel>(QStringLiteral("status_label")));
    QVERIFY(label);
    QVERIFY(c.root.rect().contains(label->geometry()));
    QCOMPARE(label->toolTip(), whole);
    QCOMPARE(label->accessibleName(), whole);
    // The name gives way in its middle; the mark and the state stay whole.
    const QString shown = label->shown_text();
    QVERIFY2(shown != whole && shown.contains(QStringLiteral("…")), qPrintable(shown));
    QVERIFY(shown.startsWith(QStringLiteral("● /")));
    QVERIFY(shown.endsWith(QStringLiteral("18565 (无应答)")));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    QCOMPARE(c.status_colour(), QColor(0xB8, 0x86, 0x0B));
  }

  // Esc while the popup is open closes only the popup: the gesture frame being next proves no stop
  // was sent.
  void escapeInAnOpenPortListOnlyClosesIt() {
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    QComboBox* box = port_list(c);
    box->setFocus();
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    // The next frame is the operator's next command, not a stop.
    c.click(QStringLiteral("gesture_rock"));
    QCOMPARE(c.read_frame(), hex("AA 01 00 01"));
    // The offscreen platform leaves the closed list active; a desktop gives
    // the window back.
    c.root.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &c.root);
    QTest::qWait(50);                      // an operator's next key comes later
    QTest::keyClick(box, Qt::Key_Escape);  // with the list closed, Esc stops
    QCOMPARE(c.read_frame(), hex("AA FF 00 FF"));
  }

  void keysWorkWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("port list") << "port_cb";
    QTest::newRow("servo slider") << "servo_slider_3";
    QTest::newRow("bend slider") << "diff_flex_slider_0";
    QTest::newRow("gesture button") << "gesture_rock";
    QTest::newRow("side button") << "side_L";
    QTest::newRow("log") << "log_text";
  }

  void keysWorkWhereverTheFocusIs() {
    QFETCH(QString, focus);
    Console c;
    QVERIFY(c.show_active());
    QVERIFY(c.connect_board());
    auto* widget = c.find<QWidget>(focus);
    QVERIFY(widget);
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());

    // From each focused widget, F5 refreshes the port list exactly once and Esc sends the stop
    // frame.
    const int listed = c.list_calls;
    QTest::keyClick(widget, Qt::Key_F5);
    QCOMPARE(c.list_calls, listed + 1);
    QTest::keyClick(widget, Qt::Key_Escape);
    QCOMPARE(c.read_frame(), hex("AA FF 00 FF"));
    QVERIFY(c.board.drain().empty());  // the key drove nothing else
  }

  void panelsFitWithoutOverlap_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("opening size") << QSize(720, 600);
    QTest::newRow("large") << QSize(1280, 960);
    QTest::newRow("smaller than the minimum") << QSize(300, 200);
  }

  void panelsFitWithoutOverlap() {
    QFETCH(QSize, size);
    Console c;
    c.root.show();
    c.root.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&c.root));
    // A request below the window's minimum cannot be met, so the wait accepts any width at least
    // the smaller of the request and minimumWidth.
    QTRY_VERIFY(c.root.size().width() >= std::min(size.width(), c.root.minimumWidth()));

    // The four top-level group boxes must each lie inside the window and overlap no other.
    const auto panels = c.root.findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 4);
    for (int i = 0; i < panels.size(); ++i) {
      QVERIFY2(c.root.rect().contains(panels[i]->geometry()), qPrintable(panels[i]->title()));
      for (int j = i + 1; j < panels.size(); ++j) {
        QVERIFY(!panels[i]->geometry().intersects(panels[j]->geometry()));
      }
    }
    // Nothing is squeezed below what it needs to show; the log scrolls, so
    // it only has to keep a few lines.
    for (QWidget* widget : c.root.findChildren<QWidget*>()) {
      // Scroll areas and their viewports are skipped because they scroll; every other visible
      // widget must get at least its minimum size hint, named by object and class on failure.
      if (!widget->isVisible() || widget->inherits("QAbstractScrollArea")) continue;
      if (widget->parentWidget() && widget->parentWidget()->inherits("QAbstractScrollArea"))
        continue;
      const QSize need = widget->minimumSizeHint();
      QVERIFY2(widget->width() >= need.width() && widget->height() >= need.height(),
               qPrintable(widget->objectName() + ' ' + widget->metaObject()->className()));
    }
    const auto* log = c.find<QAbstractScrollArea>(QStringLiteral("log_text"));
    // The log's viewport must still hold three text lines.
    QVERIFY(log->viewport()->height() >= 3 * log->fontMetrics().lineSpacing());
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
