#include "console/log_view.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include "console/log_accessible.h"

namespace quenvaro::console {

namespace {

QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
  install_log_accessible();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long lines wrap
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setRange(0, 0);
}

LogView::~LogView() = default;

void LogView::append_lines(const QStringList& lines) {
  const int offset = _characters;
  QString inserted;
  for (const QString& entry : lines) {
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
      if (!_store.empty()) ++_characters;  // the '\n' before it
      _characters += static_cast<int>(line.size());
      const QByteArray bytes = line.toUtf8();
      _store.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
  }
  if (lines.isEmpty()) return;
  _update_range();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
  if (QAccessible::isActive()) {
    QString text = lines.join(QLatin1Char('\n'));
    if (offset > 0) text.prepend(QLatin1Char('\n'));
    QAccessibleTextInsertEvent event(this, offset, text);
    QAccessible::updateAccessibility(&event);
  }
}

QString LogView::line(int index) const {
  return to_qstring(_store.line(static_cast<std::size_t>(index)));
}

QStringList LogView::lines() const {
  QStringList all;
  all.reserve(line_count());
  for (int i = 0; i < line_count(); ++i) all << line(i);
  return all;
}

QString LogView::text() const { return lines().join(QLatin1Char('\n')); }

void LogView::select(Position anchor, Position cursor) {
  _anchor = anchor;
  _cursor = cursor;
  viewport()->update();
}

void LogView::select_all() {
  if (_store.empty()) return;
  const int last = line_count() - 1;
  select({0, 0}, {last, static_cast<int>(line(last).size())});
}

QString LogView::selected_text() const {
  const Position start = selection_start();
  const Position end = selection_end();
  if (start == end) return {};
  QStringList parts;
  for (int i = start.line; i <= end.line; ++i) {
    const QString text = line(i);
    const int from = i == start.line ? start.column : 0;
    const int to = i == end.line ? end.column : static_cast<int>(text.size());
    parts << text.mid(from, to - from);
  }
  return parts.join(QLatin1Char('\n'));
}

void LogView::copy() const {
  const QString text = selected_text();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

int LogView::offset_of(Position position) const {
  int offset = 0;
  for (int i = 0; i < position.line; ++i) offset += static_cast<int>(line(i).size()) + 1;
  return offset + position.column;
}

LogView::Position LogView::position_of(int offset) const {
  for (int i = 0; i < line_count(); ++i) {
    const int size = static_cast<int>(line(i).size());
    if (offset <= size) return {i, std::max(offset, 0)};
    offset -= size + 1;
  }
  return _store.empty()
             ? Position{}
             : Position{line_count() - 1, static_cast<int>(line(line_count() - 1).size())};
}

void LogView::scroll_to(int line) { verticalScrollBar()->setValue(line); }

void LogView::set_visible_lines(int preferred, int minimum) {
  _preferred_lines = preferred;
  setMinimumHeight(_height_for_lines(minimum));
  updateGeometry();
}

QSize LogView::sizeHint() const {
  return {QAbstractScrollArea::sizeHint().width(), _height_for_lines(_preferred_lines)};
}

int LogView::_height_for_lines(int lines) const {
  return lines * fontMetrics().lineSpacing() + 2 * frameWidth() + 2 * MARGIN;
}

std::unique_ptr<QTextLayout> LogView::_layout(int index) const {
  auto layout = std::make_unique<QTextLayout>(line(index), font(), viewport());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  const qreal width = std::max(1, viewport()->width() - 2 * MARGIN);
  qreal y = 0;
  layout->beginLayout();
  for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
    row.setLineWidth(width);
    row.setPosition(QPointF(0, y));
    y += row.height();
  }
  layout->endLayout();
  return layout;
}

std::vector<LogView::Placed> LogView::_placed() const {
  std::vector<Placed> placed;
  if (_store.empty()) return placed;
  const int bottom = verticalScrollBar()->value();
  const int height = viewport()->height();
  if (_head < 0) {
    // Too few lines to fill the view: from the top down.
    for (int i = 0, y = MARGIN; i < line_count() && y < height; ++i) {
      auto layout = _layout(i);
      const int next = y + qCeil(layout->boundingRect().height());
      placed.push_back({i, y, std::move(layout)});
      y = next;
    }
    return placed;
  }
  // Anywhere else: from the bottom line up.
  for (int i = bottom, y = height - MARGIN; i >= 0 && y > 0; --i) {
    auto layout = _layout(i);
    y -= qCeil(layout->boundingRect().height());
    placed.push_back({i, y, std::move(layout)});
  }
  std::reverse(placed.begin(), placed.end());
  return placed;
}

int LogView::_head_line() {
  if (_head_known && (_head >= 0 || _store.empty())) return _head;
  // Unknown, or the head did not fill the view yet: lay the first lines out.
  _head = -1;
  const int height = viewport()->height() - 2 * MARGIN;
  for (int i = 0, y = 0; i < line_count(); ++i) {
    y += qCeil(_layout(i)->boundingRect().height());
    if (y >= height) {
      _head = i;
      break;
    }
  }
  _head_known = true;
  return _head;
}

void LogView::_update_range() {
  const int last = std::max(0, line_count() - 1);
  const int head = _head_line();
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(head < 0 ? last : std::min(head, last), last);
  bar->setPageStep(std::max(1, viewport()->height() / fontMetrics().lineSpacing()));
}

void LogView::_invalidate_head() {
  _head_known = false;
  const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  _update_range();
  if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace quenvaro::console
