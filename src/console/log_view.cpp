/*
 * LogView is a scroll area that draws its lines itself, without a text document. It keeps them in
 * a LogStore, where offsets count UTF-16 units with one '\n' between lines. The vertical scroll
 * value is the index of the bottom line drawn, and the range starts at head_, the first line whose
 * layout, together with the lines above it, fills the view, so scrolling up never leaves blank
 * space. window_ is the tail of the log offered to screen readers, bounded by accessible_limit_.
 * It is recomputed after each append and reported as remove and insert events. The selection is an
 * anchor and a cursor Position.
 */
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

// Calling install_log_accessible() from every instance is harmless, because the install runs only
// once.
LogView::LogView(QWidget* parent, std::uint64_t accessible_limit)
    : QAbstractScrollArea(parent), accessible_limit_(accessible_limit) {
  install_log_accessible();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long lines wrap
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  // An empty range until lines arrive, so the scroll bar cannot move.
  verticalScrollBar()->setRange(0, 0);
}

LogView::~LogView() = default;

// Each entry is split on '\n' because a store line must not contain one: appending ["a", "b\nc"]
// stores three lines.
void LogView::append_lines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  const bool had_lines = !store_.empty();
  // characters() leaves out the final newline, so this is where the '\n' before the new text will
  // sit. For a store holding "ab" it is 2.
  const std::uint64_t appended_from = store_.characters();  // the '\n' before them, if any
  for (const QString& entry : lines) {
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
      const QByteArray bytes = line.toUtf8();
      store_.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
  }
  const TextWindow before = window_;
  window_ = tail_window(store_, accessible_limit_);
  update_range();
  // Every append jumps to the newest line, even when the operator had scrolled up.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
  // The appended text is joined only when a screen reader is listening.
  if (QAccessible::isActive()) {
    QString appended = lines.join(QLatin1Char('\n'));
    // The leading '\n' makes the string start at appended_from: after "ab", appending "cd" sends
    // "\ncd" starting at offset 2.
    if (had_lines) appended.prepend(QLatin1Char('\n'));
    tell_screen_readers(before, appended_from, appended);
  }
}

void LogView::tell_screen_readers(const TextWindow& before, std::uint64_t appended_from,
                                  const QString& appended) {
  // What left the front of the window is reported as a removal at offset 0.
  const WindowChange change = window_change(before, window_, appended_from);
  if (change.removed > 0) {
    // As Qt's own text widgets do, the length of what went counts, not its
    // text, which would have to be decompressed for nothing.
    QAccessibleTextRemoveEvent removed(this, 0, QString(change.removed, QLatin1Char(' ')));
    QAccessible::updateAccessibility(&removed);
  }
  // Drops the part of the new text that falls before the window: with appended_from 100 and
  // inserted_from 130, the first 30 units are cut.
  const auto outside = static_cast<qsizetype>(change.inserted_from - appended_from);
  QAccessibleTextInsertEvent inserted(this, change.inserted_at, appended.sliced(outside));
  QAccessible::updateAccessibility(&inserted);
}

QString LogView::line(int index) const {
  return to_qstring(store_.line(static_cast<std::size_t>(index)));
}

int LogView::line_length(int index) const {
  return static_cast<int>(store_.line_length(static_cast<std::size_t>(index)));
}

QStringList LogView::lines() const {
  QStringList all;
  all.reserve(line_count());
  for (int i = 0; i < line_count(); ++i) all << line(i);
  return all;
}

QString LogView::text() const { return text(0, character_count()); }

QString LogView::text(std::uint64_t start, std::uint64_t end) const {
  end = std::min(end, character_count());
  QString text;
  if (store_.empty() || start >= end) return text;
  for (std::size_t i = store_.line_at(start);; ++i) {
    const std::uint64_t from = store_.line_start(i);
    const QString whole = to_qstring(store_.line(i));
    const auto size = static_cast<std::uint64_t>(whole.size());
    const std::uint64_t first = start > from ? start - from : 0;
    const std::uint64_t last = std::min(end - from, size);
    if (first < last) {
      text += QStringView(whole).sliced(static_cast<qsizetype>(first),
                                        static_cast<qsizetype>(last - first));
    }
    if (end <= from + size) return text;
    text += QLatin1Char('\n');
    // Stopping when end falls just after this line's newline keeps the loop from reading the next
    // line for nothing, or past the last one.
    if (end == from + size + 1) return text;
  }
}

void LogView::select(Position anchor, Position cursor) {
  anchor_ = anchor;
  cursor_ = cursor;
  viewport()->update();
}

// Selects from the first character to the end of the last line; with no lines it does nothing.
void LogView::select_all() {
  if (store_.empty()) return;
  const int last = line_count() - 1;
  select({0, 0}, {last, line_length(last)});
}

// Lines inside the selection are copied whole, and the first and last are cut at the selection's
// columns.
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
  // An empty selection leaves the clipboard as it was.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// A negative column counts as 0, and an empty store maps every position to 0.
std::uint64_t LogView::offset_of(Position position) const {
  if (store_.empty()) return 0;
  return store_.line_start(static_cast<std::size_t>(position.line)) +
         static_cast<std::uint64_t>(std::max(position.column, 0));
}

// The column is clamped to the line's length, so an offset on a line's '\n' maps to the end of
// that line. The inner min keeps the subtraction from wrapping.
LogView::Position LogView::position_of(std::uint64_t offset) const {
  if (store_.empty()) return {};
  const std::size_t line = store_.line_at(offset);
  const std::uint64_t column =
      std::min(offset - std::min(offset, store_.line_start(line)), store_.line_length(line));
  return {static_cast<int>(line), static_cast<int>(column)};
}

// The scroll bar clamps the value to its range, so a line above head_ settles on head_.
void LogView::scroll_to(int line) { verticalScrollBar()->setValue(line); }

void LogView::set_visible_lines(int preferred, int minimum) {
  preferred_lines_ = preferred;
  setMinimumHeight(height_for_lines(minimum));
  updateGeometry();
}

QSize LogView::sizeHint() const {
  return {QAbstractScrollArea::sizeHint().width(), height_for_lines(preferred_lines_)};
}

int LogView::height_for_lines(int lines) const {
  // Room for the given number of font line spacings, plus the frame and MARGIN at top and bottom.
  return lines * fontMetrics().lineSpacing() + 2 * frameWidth() + 2 * MARGIN;
}

// Each line wraps to the viewport width less both margins, at least 1. Its rows are stacked from y
// 0, so the bounding rectangle's height is the wrapped line's full height.
std::unique_ptr<QTextLayout> LogView::line_layout(int index) const {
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

// Reads head_ as cached, so it relies on update_range() having run since the last change in lines
// or size.
std::vector<LogView::Placed> LogView::placed_lines() const {
  std::vector<Placed> placed;
  if (store_.empty()) return placed;
  const int bottom = verticalScrollBar()->value();
  const int height = viewport()->height();
  if (head_ < 0) {
    // Too few lines to fill the view: from the top down.
    for (int i = 0, y = MARGIN; i < line_count() && y < height; ++i) {
      auto layout = line_layout(i);
      const int next = y + qCeil(layout->boundingRect().height());
      placed.push_back({i, y, std::move(layout)});
      y = next;
    }
    return placed;
  }
  // Anywhere else: from the bottom line up.
  for (int i = bottom, y = height - MARGIN; i >= 0 && y > 0; --i) {
    auto layout = line_layout(i);
    y -= qCeil(layout->boundingRect().height());
    placed.push_back({i, y, std::move(layout)});
  }
  // Lines were gathered bottom up; reversing gives paint and hit-test order from top to bottom.
  std::reverse(placed.begin(), placed.end());
  return placed;
}

int LogView::head_line() {
  // A cached head of -1 is recomputed while lines exist, because newly appended lines may now fill
  // the view.
  if (head_known_ && (head_ >= 0 || store_.empty())) return head_;
  // Unknown, or the head did not fill the view yet: lay the first lines out.
  head_ = -1;
  const int height = viewport()->height() - 2 * MARGIN;
  for (int i = 0, y = 0; i < line_count(); ++i) {
    y += qCeil(line_layout(i)->boundingRect().height());
    if (y >= height) {
      head_ = i;
      break;
    }
  }
  head_known_ = true;
  return head_;
}

void LogView::update_range() {
  const int last = std::max(0, line_count() - 1);
  const int head = head_line();
  QScrollBar* bar = verticalScrollBar();
  // When the lines do not fill the view, the range is just [last, last], so no scrolling is
  // possible.
  bar->setRange(head < 0 ? last : std::min(head, last), last);
  // The page step counts whole lines of the font's spacing, at least 1, although wrapped lines are
  // taller.
  bar->setPageStep(std::max(1, viewport()->height() / fontMetrics().lineSpacing()));
}

void LogView::invalidate_head() {
  head_known_ = false;
  // This is read before the range changes, so a view that was showing the newest line keeps
  // showing it.
  const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  update_range();
  if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace quenvaro::console
