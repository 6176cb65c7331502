// The log's view on its own: what it holds, what it shows, what an operator
// can select and copy, and what a screen reader reads.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "console/log_store.h"
#include "console/log_view.h"

using quenvaro::console::LogStore;
using quenvaro::console::LogView;

namespace {

QStringList numbered(int count, const QString& text = QStringLiteral("line")) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << text + QString::number(i);
  return lines;
}

// A shown view of about six lines, 300 px wide.
struct ShownLog {
  ShownLog() {
    view.resize(300, 6 * view.fontMetrics().lineSpacing() + 10);
    view.show();
  }
  bool exposed() { return QTest::qWaitForWindowExposed(&view); }
  LogView view;
};

}  // namespace

class LogViewTest : public QObject {
  Q_OBJECT

 private slots:
  void storeKeepsEveryLineAcrossChunks() {
    LogStore store;
    const std::string long_line(70'000, 'x');  // longer than a chunk
    const std::vector<std::string> lines = {"", "发送: AA 00 00 00", long_line, "响应", ""};
    for (int round = 0; round < 3000; ++round) {
      for (const auto& line : lines) store.append(line);
    }
    QCOMPARE(store.size(), 3000 * lines.size());
    for (std::size_t i = 0; i < store.size(); i += 7) QCOMPARE(store.line(i), lines[i % 5]);
  }

  void appendedLinesAreTheText() {
    LogView view;
    view.append_lines({QStringLiteral("[12:00:00] 已连接")});
    view.append_lines({QStringLiteral("a"), QStringLiteral("b\nc")});
    QCOMPARE(view.lines(), QStringList({"[12:00:00] 已连接", "a", "b", "c"}));
    QCOMPARE(view.text(), QStringLiteral("[12:00:00] 已连接\na\nb\nc"));
    QCOMPARE(view.character_count(), view.text().size());
  }

  void everyAppendScrollsToTheEnd() {
    ShownLog log;
    QVERIFY(log.exposed());
    QScrollBar* bar = log.view.verticalScrollBar();
    log.view.append_lines(numbered(100));
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&log.view, Qt::Key_Home, Qt::ControlModifier);  // the operator goes up
    QCOMPARE(bar->value(), bar->minimum());
    QVERIFY(bar->minimum() < bar->maximum());
    log.view.append_lines({QStringLiteral("newest")});  // then a line comes
    QCOMPARE(bar->value(), bar->maximum());
    const QRect last = log.view.character_rect({100, 0});
    QVERIFY(log.view.viewport()->rect().contains(last));
  }

  void longLinesWrapInsideTheView() {
    ShownLog log;
    QVERIFY(log.exposed());
    const QString error = QStringLiteral("发送失败: ") + QString(200, QLatin1Char('e')) +
                          QStringLiteral(" (Input/output error)");
    log.view.append_lines({error});
    QVERIFY(!log.view.horizontalScrollBar()->isVisible());
    const QRect end = log.view.character_rect({0, static_cast<int>(error.size()) - 1});
    QVERIFY(log.view.viewport()->rect().contains(end));
    QVERIFY(end.top() > log.view.character_rect({0, 0}).top());  // on a later row
  }

  void selectAllAndCopyTakeEveryLine() {
    ShownLog log;
    QVERIFY(log.exposed());
    log.view.append_lines(numbered(50));
    log.view.setFocus();
    QTest::keyClick(&log.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&log.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), numbered(50).join(QLatin1Char('\n')));
  }

  void mouseDragSelectsFromPressToRelease() {
    ShownLog log;
    QVERIFY(log.exposed());
    log.view.append_lines({QStringLiteral("first line"), QStringLiteral("second line")});
    QWidget* viewport = log.view.viewport();
    const QRect from = log.view.character_rect({0, 6});
    const QRect to = log.view.character_rect({1, 6});
    QTest::mousePress(viewport, Qt::LeftButton, {}, from.center() - QPoint(from.width() / 2, 0));
    QTest::mouseMove(viewport, to.center() - QPoint(to.width() / 2, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to.center() - QPoint(to.width() / 2, 0));
    QCOMPARE(log.view.selected_text(), QStringLiteral("line\nsecond"));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, to.center());
    QCOMPARE(log.view.selected_text(), QStringLiteral("second line"));
  }

  void screenReadersReadTheText() {
    LogView view;
    view.setAccessibleName(QStringLiteral("通信日志"));
    view.append_lines(numbered(3));
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(log);
    QCOMPARE(log->text(QAccessible::Name), QStringLiteral("通信日志"));
    QVERIFY(log->state().readOnly);
    QCOMPARE(log->text(QAccessible::Value), view.text());
    QAccessibleTextInterface* text = log->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), view.text());
    text->setSelection(0, 6, 11);
    QCOMPARE(view.selected_text(), QStringLiteral("line1"));
  }
};

QTEST_MAIN(LogViewTest)
#include "log_view_test.moc"
