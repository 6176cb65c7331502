#include "console/port_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

namespace quenvaro::console {

QString elided_port_name(const QString& name, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(name) <= width) return name;
  const QString last = name.section(QLatin1Char('/'), -1);
  if (last.isEmpty() || last == name) return metrics.elidedText(name, Qt::ElideMiddle, width);
  QString tail = QStringLiteral("…/") + last;
  if (metrics.horizontalAdvance(tail) <= width) return tail;
  return metrics.elidedText(last, Qt::ElideMiddle, width);
}

PortBox::PortBox(int width_chars) {
  setEditable(false);  // only the listed ports can be chosen
  // The width follows the character count, never the names listed.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(width_chars);
  view()->setTextElideMode(Qt::ElideNone);
  QObject::connect(this, &QComboBox::currentTextChanged, this,
                   [this](const QString& name) { setToolTip(name); });
}

void PortBox::set_ports(const QStringList& names, const QString& kept_name) {
  clear();
  for (const QString& name : names) {
    addItem(name);
    setItemData(count() - 1, name, Qt::ToolTipRole);
  }
  if (!names.isEmpty()) setCurrentIndex(0);
  // Not a placeholder text: that would widen the box to the name.
  kept_name_ = kept_name;
  setToolTip(currentIndex() >= 0 ? currentText() : kept_name);
  update();
}

QString PortBox::shown_text() const {
  const QString name = currentIndex() >= 0 ? currentText() : kept_name_;
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  return elided_port_name(name, fontMetrics(), field.width());
}

bool PortBox::list_has_keys() const { return view()->isVisible() || just_closed_; }

void PortBox::hidePopup() {
  const bool was_open = view()->isVisible();
  QComboBox::hidePopup();
  if (!was_open) return;  // the box also calls this with its list closed
  just_closed_ = true;
  QTimer::singleShot(0, this, [this] { just_closed_ = false; });
}

void PortBox::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) {
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
  }
  option.currentText = shown_text();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace quenvaro::console
