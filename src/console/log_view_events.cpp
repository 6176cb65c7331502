// LogView's drawing, hit testing and input: what the operator sees and
// does with the lines on screen.
#include "console/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace quenvaro::console {

namespace {

// The part of `line` inside the selection [start, end), as a highlight.
QList<QTextLayout::FormatRange> selection_in(int line, int size, LogView::Position start,
                                             LogView::Position end, const QPalette& palette) {
  // No highlight without a selection, or for lines outside its span of lines.
  if (start == end || line < start.line || line > end.line) return {};
  QTextLayout::FormatRange range;
  range.start = line == start.line ? start.column : 0;
  range.length = (line == end.line ? end.column : size) - range.start;
  range.format.setBackground(palette.highlight());
  range.format.setForeground(palette.highlightedText());
  return {range};
}

}  // namespace

void LogView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  painter.setPen(palette().text().color());
  const Position start = selection_start();
  const Position end = selection_end();
  // Each paint lays out every visible line again, since layouts are not kept between paints.
  for (const Placed& shown : placed_lines()) {
    const auto selection = selection_in(shown.line, static_cast<int>(shown.layout->text().size()),
                                        start, end, palette());
    shown.layout->draw(&painter, QPointF(MARGIN, shown.top), selection);
  }
}

LogView::Position LogView::position_at(QPoint point) const {
  const auto placed = placed_lines();
  if (placed.empty()) return {};
  // A point above the first line drawn maps to the start of that line.
  if (point.y() < placed.front().top) return {placed.front().line, 0};
  for (const Placed& shown : placed) {
    const QTextLayout& layout = *shown.layout;
    const qreal y = point.y() - shown.top;
    for (int r = 0; r < layout.lineCount(); ++r) {
      const QTextLine row = layout.lineAt(r);
      // The first wrapped row whose bottom lies below the point holds it, and xToCursor gives the
      // column inside that row.
      if (y < row.y() + row.height()) return {shown.line, row.xToCursor(point.x() - MARGIN)};
    }
  }
  const Placed& last = placed.back();
  // A point below all drawn lines maps to the end of the last one.
  return {last.line, static_cast<int>(last.layout->text().size())};
}

QRect LogView::character_rect(Position position) const {
  for (const Placed& shown : placed_lines()) {
    // Only lines laid out on screen have a rectangle; anything else gives an empty one.
    if (shown.line != position.line) continue;
    const QTextLine row = shown.layout->lineForTextPosition(position.column);
    if (!row.isValid()) return {};
    const qreal x = row.cursorToX(position.column);
    const qreal next = row.cursorToX(position.column + 1);
    // At least one pixel wide, so a position at the end of a row still gives a usable rectangle.
    return QRectF(MARGIN + x, shown.top + row.y(), std::max<qreal>(1, next - x), row.height())
        .toAlignedRect();
  }
  return {};
}

void LogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  invalidate_head();  // the width changes where lines wrap
}

void LogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    invalidate_head();
    updateGeometry();
  }
}

// Scrolling only changes which line is at the bottom, so the view is simply repainted.
void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // Lines wrap to different heights, so the view is drawn afresh rather
  // than shifted.
  viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    copy();
  } else if (event == QKeySequence::SelectAll) {
    select_all();
  } else if (event == QKeySequence::MoveToStartOfDocument) {
    // Start and end of document go to the scroll range's bounds, not to the first and last lines.
    scroll_to(verticalScrollBar()->minimum());
  } else if (event == QKeySequence::MoveToEndOfDocument) {
    scroll_to(verticalScrollBar()->maximum());
  } else {
    QAbstractScrollArea::keyPressEvent(event);  // scroll keys; others go on
  }
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy_action = menu.addAction(QStringLiteral("复制"), this, &LogView::copy);
  copy_action->setShortcut(QKeySequence::Copy);
  // Copy stays disabled while nothing is selected, because copy() would do nothing.
  copy_action->setEnabled(selection_start() != selection_end());
  menu.addAction(QStringLiteral("全选"), this, &LogView::select_all)
      ->setShortcut(QKeySequence::SelectAll);
  menu.exec(event->globalPos());
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const Position at = position_at(event->position().toPoint());
  // With Shift held the old anchor stays, so the click extends the selection instead of starting a
  // new one.
  select(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Dragging past an edge scrolls a line each time the mouse moves.
  const QPoint point = event->position().toPoint();
  // Each mouse move past an edge scrolls one line, so scrolling speed follows mouse movement, not
  // time.
  if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (point.y() > viewport()->height()) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  select(anchor_, position_at(point));
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
  QClipboard* clipboard = QApplication::clipboard();
  // The selection is only put in the primary selection, and only on platforms that support one.
  if (event->button() == Qt::LeftButton && clipboard->supportsSelection()) {
    const QString text = selected_text();
    if (!text.isEmpty()) clipboard->setText(text, QClipboard::Selection);
  }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int at = position_at(event->position().toPoint()).line;
  if (at < line_count()) select({at, 0}, {at, line_length(at)});
}

}  // namespace quenvaro::console
