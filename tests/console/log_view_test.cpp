// The log's view on its own: what it holds, what it shows, what an operator
// can select and copy, and what a screen reader reads.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdint>

#include "console/log_view.h"

using quenvaro::console::LogView;

namespace {

QStringList numbered(int count, const QString& text = QStringLiteral("line")) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << text + QString::number(i);
  return lines;
}

// A shown view of about six lines, 300 px wide.
struct ShownLog {
  // Six line spacings plus a 10 px margin give room for about six lines, so the 100 lines appended
  // in the tests below have to scroll.
  ShownLog() {
    view.resize(300, 6 * view.fontMetrics().lineSpacing() + 10);
    view.show();
  }
  // Geometry and key tests read positions only after the window is on screen; a false result fails
  // the test through QVERIFY before anything is measured.
  bool exposed() { return QTest::qWaitForWindowExposed(&view); }
  LogView view;
};

}  // namespace

class LogViewTest : public QObject {
  Q_OBJECT

 private slots:
  // The "b\nc" entry is split into two lines, text() joins lines with '\n' and adds none at the
  // end, and character_count() counts UTF-16 units, so each CJK character counts as one.
  void appendedLinesAreTheText() {
    LogView view;
    view.append_lines({QStringLiteral("[12:00:00] 已连接")});
    view.append_lines({QStringLiteral("a"), QStringLiteral("b\nc")});
    QCOMPARE(view.lines(), QStringList({"[12:00:00] 已连接", "a", "b", "c"}));
    QCOMPARE(view.text(), QStringLiteral("[12:00:00] 已连接\na\nb\nc"));
    QCOMPARE(view.character_count(), static_cast<std::uint64_t>(view.text().size()));
  }

  void everyAppendScrollsToTheEnd() {
    ShownLog log;
    QVERIFY(log.exposed());
    QScrollBar* bar = log.view.verticalScrollBar();
    log.view.append_lines(numbered(100));
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&log.view, Qt::Key_Home, Qt::ControlModifier);  // the operator goes up
    QCOMPARE(bar->value(), bar->minimum());
    // Without a real scroll range, minimum and maximum would be equal and the end-of-log checks
    // after each append would pass trivially.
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
    // The last column of the 227-character error must still lie inside the viewport, so the line
    // wraps rather than scrolling sideways.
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
    // The centre minus half a width is the left edge of column 6: the 'l' of "first line" and the
    // space of "second line", so the drag covers "line\nsecond".
    QTest::mousePress(viewport, Qt::LeftButton, {}, from.center() - QPoint(from.width() / 2, 0));
    QTest::mouseMove(viewport, to.center() - QPoint(to.width() / 2, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to.center() - QPoint(to.width() / 2, 0));
    QCOMPARE(log.view.selected_text(), QStringLiteral("line\nsecond"));
    // A double-click on that space is expected to select the whole line, not the word next to it.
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
    // The text is "line0\nline1\nline2": line1 runs from offset 6, after line0's five characters
    // and its '\n', up to the exclusive end at 11.
    text->setSelection(0, 6, 11);
    QCOMPARE(view.selected_text(), QStringLiteral("line1"));
  }

  // A million lines, each different: every query answers the right text at
  // the right offsets, wherever in the log it asks.
  void screenReadersReadAnyLineOfAMillion() {
    constexpr int lines = 1'000'000;
    const auto text_of = [](int i) {
      return QStringLiteral("[10:%1:02] 发送: AA F0 08 %2")
          .arg(i / 200 % 60, 2, 10, QLatin1Char('0'))
          .arg(i);
    };
    LogView view;
    // Each line adds its own length plus one for its '\n', so starts[i] is line i's offset. The
    // final entry, less one, is the whole count, because the last line has no '\n'. At about 30
    // units a line the total stays far inside int.
    QList<int> starts;  // where each line starts, counted here
    starts.reserve(lines + 1);
    starts.push_back(0);
    for (int from = 0; from < lines; from += 10'000) {
      QStringList batch;
      for (int i = from; i < from + 10'000; ++i) {
        batch << text_of(i);
        starts.push_back(starts.back() + static_cast<int>(batch.back().size()) + 1);
      }
      view.append_lines(batch);
    }
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), starts.back() - 1);
    int start = 0;
    int end = 0;
    // The first and last lines, and every 997th between.
    for (int i = 0; i < lines;
         i = i < 10 || i >= lines - 10 ? i + 1 : std::min(i + 997, lines - 10)) {
      const QString line = text_of(i);
      const bool last = i == lines - 1;
      QCOMPARE(text->textAtOffset(starts[i] + 3, QAccessible::LineBoundary, &start, &end),
               last ? line : line + QLatin1Char('\n'));
      QCOMPARE(start, starts[i]);
      QCOMPARE(end, last ? starts[i] + static_cast<int>(line.size()) : starts[i + 1]);
      QCOMPARE(text->text(starts[i], starts[i] + static_cast<int>(line.size())), line);
      // Offset 1 falls just after '[' inside the "10" hour field, so that word starts one unit
      // past the line's start.
      QCOMPARE(text->textAtOffset(starts[i] + 1, QAccessible::WordBoundary, &start, &end),
               QStringLiteral("10"));
      QCOMPARE(start, starts[i] + 1);
      if (i > 0) {
        QCOMPARE(text->textBeforeOffset(starts[i], QAccessible::LineBoundary, &start, &end),
                 text_of(i - 1) + QLatin1Char('\n'));
        QCOMPARE(start, starts[i - 1]);
      }
      const QString after =
          text->textAfterOffset(starts[i], QAccessible::LineBoundary, &start, &end);
      QCOMPARE(after, last ? QString() : text_of(i + 1) + (i + 2 < lines ? "\n" : ""));
      // Past the last line there is nothing after it: the text is empty and the start reads as -1.
      QCOMPARE(start, last ? -1 : starts[i + 1]);
    }
    text->setCursorPosition(starts[777'777] + 2);
    QCOMPARE(view.cursor(), LogView::Position({777'777, 2}));
    QCOMPARE(text->cursorPosition(), starts[777'777] + 2);
    text->setSelection(0, starts[4] + 11, starts[5] + 10);
    QCOMPARE(view.selected_text(), QStringLiteral("发送: AA F0 08 4\n[10:00:02]"));
    text->selection(0, &start, &end);
    QCOMPARE(start, starts[4] + 11);
    QCOMPARE(end, starts[5] + 10);
  }

  // Past its window's size (2^30 characters in the console, 100 here)
  // screen readers get the log's last whole lines that fit; lines appended
  // push the oldest out, and offsets outside read as the window's edge.
  void screenReadersGetTheTailOfALongLog() {
    // The second argument sets the accessible window to 100 characters.
    LogView view(nullptr, 100);
    view.append_lines(numbered(100));  // "line0" .. "line99"
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTextInterface* text = log->textInterface();
    // line86 to line99 are 14 lines of six characters plus 13 newlines, which makes 97. Adding
    // line85 would need 104, more than 100.
    const QString tail = numbered(100).mid(86).join(QLatin1Char('\n'));  // 97 characters
    QCOMPARE(text->characterCount(), tail.size());
    QCOMPARE(text->text(0, text->characterCount()), tail);
    QCOMPARE(log->text(QAccessible::Value), tail);
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("line86\n"));
    // Offset 3 lies in the window's first line, so there is no earlier line to read and the start
    // is -1.
    QCOMPARE(text->textBeforeOffset(3, QAccessible::LineBoundary, &start, &end), QString());
    QCOMPARE(start, -1);
    view.append_lines({QStringLiteral("line100"), QStringLiteral("line101")});
    // After line100 and line101 (seven characters each), line88 to line101 take 99 characters.
    // line87 would not fit, so the window now opens at line88.
    QCOMPARE(text->text(0, 7), QStringLiteral("line88\n"));
    QCOMPARE(text->textAtOffset(-1, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("line101"));
    // Window offset 8 is one past line89's start at 7 (line88 and its '\n' fill 0 to 6), so the
    // cursor lands at {89, 1}.
    text->setCursorPosition(8);
    QCOMPARE(view.cursor(), LogView::Position({89, 1}));
    view.select({3, 0}, {3, 2});  // the mouse, on a line older than the window
    // A selection on a line older than the window reads as the window's start, 0 to 0.
    QCOMPARE(text->cursorPosition(), 0);
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 0);
    // A start of -50 is clamped to 0, so offsets 0 to 3 of "line88" give "lin".
    QCOMPARE(text->text(-50, 3), QStringLiteral("lin"));
  }
};

QTEST_MAIN(LogViewTest)
#include "log_view_test.moc"
