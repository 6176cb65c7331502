/*
 * Exposes a LogView to Qt's accessibility as a read-only, multi-line text object. A factory
 * registered once gives each LogView a LogAccessible. LogAccessible converts the window offsets
 * that screen readers use into log offsets and view positions through the view's accessible
 * window, and passes selection, caret, geometry and scrolling on to the view. For character, word
 * and sentence boundaries it wraps a few lines around the offset in a Piece, lets Qt's default
 * boundary search run on that, and shifts the results back by the Piece's base offset. It answers
 * line and paragraph queries directly, one log line each.
 */
#include "console/log_accessible.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <utility>

#include "console/log_view.h"

namespace quenvaro::console {

namespace {

// A piece of the log's text, a few lines long, for Qt's own rules of
// characters, words and sentences; nothing else is asked of it.
class Piece final : public QAccessibleTextInterface {
 public:
  // Only text() and characterCount() carry data; the other overrides are required by the interface
  // and report no selection, caret 0 and no geometry, which the inherited boundary searches never
  // need.
  explicit Piece(QString text) : text_(std::move(text)) {}
  QString text(int start, int end) const override { return text_.mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  void selection(int /*index*/, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int /*start*/, int /*end*/) override {}
  void removeSelection(int /*index*/) override {}
  void setSelection(int /*index*/, int /*start*/, int /*end*/) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int /*position*/) override {}
  QRect characterRect(int /*offset*/) const override { return {}; }
  int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
  void scrollToSubstring(int /*start*/, int /*end*/) override {}
  QString attributes(int /*offset*/, int* start, int* end) const override {
    *start = *end = 0;
    return {};
  }

 private:
  QString text_;
};

enum class Side { BEFORE, AT, AFTER };

// Offsets are into the view's accessible window (log_window.h).
class LogAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // The EditableText role together with the readOnly state in state() is how Qt's own read-only
  // text widgets present themselves.
  explicit LogAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

  // Without this cast the text interface below is never reached, and screen readers see only a
  // plain widget.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    // The Value text is the whole accessible window, from offset 0 to characterCount().
    return kind == QAccessible::Value ? text(0, characterCount()) : QAccessibleWidget::text(kind);
  }

  QString text(int start, int end) const override {
    // Both offsets are converted to log offsets before the view is asked, so a window offset of 0
    // means the window's first character, not the log's.
    return view()->text(text_window().to_log(start), text_window().to_log(end));
  }
  int characterCount() const override { return text_window().size(); }

  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    return around(Side::BEFORE, offset, type, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    return around(Side::AT, offset, type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    return around(Side::AFTER, offset, type, start, end);
  }

  int selectionCount() const override {
    return view()->selection_start() == view()->selection_end() ? 0 : 1;
  }
  // Any index other than 0, or an empty selection, yields 0 and 0, since at most one selection
  // exists.
  void selection(int index, int* start, int* end) const override {
    const bool none = index != 0 || selectionCount() == 0;
    *start = none ? 0 : text_window().to_window(view()->offset_of(view()->selection_start()));
    *end = none ? 0 : text_window().to_window(view()->offset_of(view()->selection_end()));
  }
  // The index is ignored because there is only one selection: start becomes the view's anchor and
  // end its cursor.
  void setSelection(int /*index*/, int start, int end) override {
    view()->select(position(start), position(end));
  }
  // Adding a selection replaces the current one, because the view keeps only one.
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  // Removing the selection collapses it onto the cursor, so the caret stays where it was.
  void removeSelection(int /*index*/) override {
    view()->select(view()->cursor(), view()->cursor());
  }

  int cursorPosition() const override {
    return text_window().to_window(view()->offset_of(view()->cursor()));
  }
  // Setting anchor and cursor to the same position also clears any selection.
  void setCursorPosition(int offset) override {
    const LogView::Position at = position(offset);
    view()->select(at, at);
  }

  // The view gives viewport coordinates and an empty rectangle for lines not laid out on screen;
  // Qt wants screen coordinates, hence the mapping.
  QRect characterRect(int offset) const override {
    const QRect rect = view()->character_rect(position(offset));
    if (rect.isEmpty()) return {};
    return {view()->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
  }
  // Returns -1 for points outside the viewport and for offsets that fall outside the accessible
  // window.
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local)) return -1;
    const std::uint64_t offset = view()->offset_of(view()->position_at(local));
    return text_window().holds(offset) ? text_window().to_window(offset) : -1;
  }
  // Only start is used; it sets the scroll value, which placed_lines() treats as the bottom line
  // drawn.
  void scrollToSubstring(int start, int /*end*/) override {
    view()->scroll_to(position(start).line);
  }
  // Plain text: one run without attributes.
  QString attributes(int /*offset*/, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  // widget() is the LogView given to the constructor, so this cast always holds.
  LogView* view() const { return static_cast<LogView*>(widget()); }
  const TextWindow& text_window() const { return view()->accessible_window(); }
  LogView::Position position(int offset) const {
    return view()->position_of(text_window().to_log(offset));
  }

  // The item of `type` before, at or after `offset` (-2 the caret, -1 the
  // end), as Qt's defaults answer, but looked for in the lines around it.
  QString around(Side side, int offset, QAccessible::TextBoundaryType type, int* start,
                 int* end) const {
    const int size = characterCount();
    if (offset == -2) offset = cursorPosition();  // Qt's conventions
    if (offset == -1) offset = size;
    *start = *end = -1;
    if (type == QAccessible::NoBoundary) {
      *start = 0;
      *end = size;
      return text(0, size);
    }
    // An empty window or an offset outside 0..size gives empty text, with start and end left at
    // -1.
    if (size == 0 || offset < 0 || offset > size) return {};
    const int line = position(offset).line;
    // Each log line counts as one paragraph, so both boundary types step one line back for BEFORE
    // and one forward for AFTER.
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
      return line_text(line + (side == Side::AFTER ? 1 : 0) - (side == Side::BEFORE ? 1 : 0), start,
                       end);
    }
    const int first = std::max(line - 1, 0);
    const int last = std::min(line + 1, view()->line_count() - 1);
    // The piece never begins before the window, so base stays a valid window offset.
    const std::uint64_t from = std::max(view()->offset_of({first, 0}), text_window().start);
    // The +1 takes in the '\n' after the last line; for the log's final line, view()->text()
    // clamps it away.
    const std::uint64_t to = view()->offset_of({last, view()->line_length(last)}) + 1;
    const Piece piece(view()->text(from, to));
    const int base = text_window().to_window(from);
    const int at = offset - base;
    QString found = side == Side::BEFORE ? piece.textBeforeOffset(at, type, start, end)
                    : side == Side::AT   ? piece.textAtOffset(at, type, start, end)
                                         : piece.textAfterOffset(at, type, start, end);
    // A search that found nothing leaves -1, which must not be shifted.
    if (*start >= 0) *start += base;
    if (*end >= 0) *end += base;
    return found;
  }

  // A line with the '\n' that ends it, as Qt's text widgets give lines;
  // nothing for a line outside the window.
  QString line_text(int line, int* start, int* end) const {
    // Lines before the first or after the last give empty text, and start and end stay at whatever
    // the caller set.
    if (line < 0 || line >= view()->line_count()) return {};
    const std::uint64_t from = view()->offset_of({line, 0});
    const std::uint64_t to = from + static_cast<std::uint64_t>(view()->line_length(line)) + 1;
    // A line whose newline ends at or before the window's start lies wholly before the window.
    if (to <= text_window().start) return {};
    *start = text_window().to_window(from);
    *end = text_window().to_window(to);
    return text(*start, *end);
  }
};

// The class name is ignored; returning null for any object that is not a LogView lets Qt try its
// other factories.
QAccessibleInterface* log_accessible_factory(const QString& /*class_name*/, QObject* object) {
  auto* view = qobject_cast<LogView*>(object);
  return view != nullptr ? new LogAccessible(view) : nullptr;
}

}  // namespace

void install_log_accessible() {
  // The static initializer runs once, so the factory is registered a single time even though every
  // LogView constructor calls this.
  static const bool installed = [] {
    QAccessible::installFactory(log_accessible_factory);
    return true;
  }();
  (void)installed;
}

}  // namespace quenvaro::console
