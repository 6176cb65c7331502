#include "console/log_accessible.h"

#include <QAccessibleWidget>

#include "console/log_view.h"

namespace quenvaro::console {

namespace {

// Offsets are into the log's text, its lines joined by '\n'.
class LogAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LogAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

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
    return kind == QAccessible::Value ? view()->text() : QAccessibleWidget::text(kind);
  }

  QString text(int start, int end) const override { return view()->text().mid(start, end - start); }
  int characterCount() const override { return view()->character_count(); }

  int selectionCount() const override {
    return view()->selection_start() == view()->selection_end() ? 0 : 1;
  }
  void selection(int index, int* start, int* end) const override {
    const bool none = index != 0 || selectionCount() == 0;
    *start = none ? 0 : view()->offset_of(view()->selection_start());
    *end = none ? 0 : view()->offset_of(view()->selection_end());
  }
  void setSelection(int /*index*/, int start, int end) override {
    view()->select(view()->position_of(start), view()->position_of(end));
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int /*index*/) override {
    view()->select(view()->cursor(), view()->cursor());
  }

  int cursorPosition() const override { return view()->offset_of(view()->cursor()); }
  void setCursorPosition(int position) override {
    const LogView::Position at = view()->position_of(position);
    view()->select(at, at);
  }

  QRect characterRect(int offset) const override {
    const QRect rect = view()->character_rect(view()->position_of(offset));
    if (rect.isEmpty()) return {};
    return {view()->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local)) return -1;
    return view()->offset_of(view()->position_at(local));
  }
  void scrollToSubstring(int start, int /*end*/) override {
    view()->scroll_to(view()->position_of(start).line);
  }
  // Plain text: one run without attributes.
  QString attributes(int /*offset*/, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  LogView* view() const { return static_cast<LogView*>(widget()); }
};

QAccessibleInterface* log_accessible_factory(const QString& /*class_name*/, QObject* object) {
  auto* view = qobject_cast<LogView*>(object);
  return view != nullptr ? new LogAccessible(view) : nullptr;
}

}  // namespace

void install_log_accessible() {
  static const bool installed = [] {
    QAccessible::installFactory(log_accessible_factory);
    return true;
  }();
  (void)installed;
}

}  // namespace quenvaro::console
