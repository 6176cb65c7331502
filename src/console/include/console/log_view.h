// The log's view: a read-only text area over a LogStore that lays out only
// the lines it shows, wrapped at its width, so appending costs the same at
// the millionth line as at the first. Selectable with the mouse (a double
// click takes a line); Ctrl+A, Ctrl+C and the context menu select and copy,
// Ctrl+Home and Ctrl+End go to either end; screen readers read its text
// through log_accessible.h.
//
// Scrolling is by lines: the scroll bar's value is the line shown at the
// bottom of the view, its maximum the last line, so following the end
// needs no layout of the lines above it. Offsets into the text are the
// store's 64-bit ones; screen readers get a window of them (log_window.h).
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>

#include "console/log_store.h"
#include "console/log_window.h"

class QTextLayout;

namespace quenvaro::console {

class LogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // A place in the text: a line and a column in its UTF-16 text.
  struct Position {
    int line = 0;
    int column = 0;
    friend bool operator==(const Position& a, const Position& b) {
      return a.line == b.line && a.column == b.column;
    }
    friend bool operator<(const Position& a, const Position& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    }
  };

  // Screen readers get the last whole lines of at most `accessible_limit`
  // characters (log_window.h).
  explicit LogView(QWidget* parent = nullptr,
                   std::uint64_t accessible_limit = ACCESSIBLE_CHARACTERS);
  ~LogView() override;
  LogView(const LogView&) = delete;
  LogView& operator=(const LogView&) = delete;

  // Appends the lines (one line per entry; a '\n' inside one starts another)
  // and scrolls to the end. One repaint follows, however many lines came.
  void append_lines(const QStringList& lines);

  // Line indices are ints, as the scroll bar's lines are: 2^31 lines is
  // some three months of traffic at line rate.
  int line_count() const { return static_cast<int>(store_.size()); }
  QString line(int index) const;
  int line_length(int index) const;  // in UTF-16 units, as a QString counts
  QStringList lines() const;
  // Every line joined by '\n', or the part of it in [start, end): each costs
  // what it returns.
  QString text() const;
  QString text(std::uint64_t start, std::uint64_t end) const;
  std::uint64_t character_count() const { return store_.characters(); }

  // The selection runs from the anchor to the cursor, either way round.
  void select(Position anchor, Position cursor);
  void select_all();
  Position selection_start() const { return std::min(anchor_, cursor_); }
  Position selection_end() const { return std::max(anchor_, cursor_); }
  Position cursor() const { return cursor_; }
  QString selected_text() const;
  void copy() const;  // the selection to the clipboard, if there is one

  // Offsets into text() and back, for screen readers.
  std::uint64_t offset_of(Position position) const;
  Position position_of(std::uint64_t offset) const;
  // What screen readers are given of the text.
  const TextWindow& accessible_window() const { return window_; }
  // The position under a point of the viewport, nearest line if outside.
  Position position_at(QPoint point) const;
  // Where a character is drawn in the viewport; empty if not shown.
  QRect character_rect(Position position) const;
  void scroll_to(int line);

  // The height the view asks for, and at least keeps, in lines of its font.
  void set_visible_lines(int preferred, int minimum);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  static constexpr int MARGIN = 4;  // around the text, as a text document has

  // A line laid out where it is drawn; top in viewport coordinates.
  struct Placed {
    int line;
    int top;
    std::unique_ptr<QTextLayout> layout;
  };

  std::unique_ptr<QTextLayout> line_layout(int index) const;
  std::vector<Placed> placed_lines() const;  // the lines shown, top to bottom
  int height_for_lines(int lines) const;
  int head_line();  // first line that fills the view from the top, or -1
  void update_range();
  void invalidate_head();

  // Tells screen readers what the lines appended from `appended_from` on
  // did to the text they see.
  void tell_screen_readers(const TextWindow& before, std::uint64_t appended_from,
                           const QString& appended);

  LogStore store_;
  std::uint64_t accessible_limit_;
  TextWindow window_;
  Position anchor_;
  Position cursor_;
  int preferred_lines_ = 6;
  // Laid out from the top, the first lines fill the view up to this one:
  // the least bottom line. -1 while they do not fill it (then they are
  // drawn from the top); unknown after a resize.
  int head_ = -1;
  bool head_known_ = false;
};

}  // namespace quenvaro::console
