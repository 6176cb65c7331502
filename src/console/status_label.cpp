/*
 * Shows a prefix, a name and a suffix as one label. When the whole text is too wide only the name
 * is elided in its middle, and the minimum width comes from a given narrowest string rather than
 * from the text.
 */
#include "console/status_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <utility>

namespace quenvaro::console {

StatusLabel::StatusLabel(QString narrowest) : narrowest_(std::move(narrowest)) {}

bool StatusLabel::set_parts(const QString& prefix, const QString& name, const QString& suffix) {
  const QString whole = prefix + name + suffix;
  // Unchanged text changes nothing and returns false, so a caller can skip further work.
  if (whole == text()) return false;
  prefix_ = prefix;
  name_ = name;
  suffix_ = suffix;
  setText(whole);
  setToolTip(whole);
  setAccessibleName(whole);
  return true;
}

QString StatusLabel::shown_text() const {
  const QFontMetrics metrics = fontMetrics();
  const int width = contentsRect().width();
  if (metrics.horizontalAdvance(text()) <= width) return text();
  // Example: 200 px of room, prefix and suffix taking 120 px, leaves 80 px for the name.
  const int room = width - metrics.horizontalAdvance(prefix_ + suffix_);
  const QString name = metrics.elidedText(name_, Qt::ElideMiddle, room);
  // Too narrow even for the fixed parts: the whole text is elided instead.
  if (name.isEmpty()) return metrics.elidedText(text(), Qt::ElideMiddle, width);
  return prefix_ + name + suffix_;
}

QSize StatusLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {fontMetrics().horizontalAdvance(narrowest_) + margins.left() + margins.right(),
          QLabel::minimumSizeHint().height()};
}

void StatusLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), shown_text(), foregroundRole());
}

}  // namespace quenvaro::console
