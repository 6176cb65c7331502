#include "console/port_box.h"

#include <utility>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

#include "link/port_name.h"
#include "session/port_description.h"

namespace quenvaro::console {

QString elided_port_name(const QString& name, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(name) <= width) return name;
  const QString last = name.section(QLatin1Char('/'), -1);
  if (last.isEmpty() || last == name) return metrics.elidedText(name, Qt::ElideMiddle, width);
  QString tail = QStringLiteral("…/") + last;
  if (metrics.horizontalAdvance(tail) <= width) return tail;
  return metrics.elidedText(last, Qt::ElideMiddle, width);
}

QString shown_port_name(const std::string& port) {
  return QString::fromStdString(quenvaro::printable_port_name(port));
}

PortBox::PortBox(int width_chars) {
  setEditable(false);  // only the listed ports can be chosen
  // The width follows the character count, never the names listed.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(width_chars);
  view()->setTextElideMode(Qt::ElideNone);
  QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] { describe_choice(); });
}

void PortBox::describe_choice() {
  const int index = currentIndex();
  setToolTip(index >= 0 ? itemData(index, Qt::ToolTipRole).toString() : kept_name_);
  setAccessibleDescription(index >= 0 ? itemData(index, Qt::AccessibleDescriptionRole).toString()
                                      : QString());
}

void PortBox::set_ports(const std::vector<quenvaro::PortInfo>& ports, const std::string& kept) {
  // Not a placeholder text: that would widen the box to the name.
  kept_name_ = shown_port_name(kept);
  clear();
  int kept_index = ports.empty() ? -1 : 0;
  for (const quenvaro::PortInfo& port : ports) {
    const QString name = shown_port_name(port.path);
    const QString description = QString::fromStdString(quenvaro::session::port_description(port));
    addItem(name, QByteArray::fromStdString(port.path));
    setItemData(count() - 1, name + QLatin1Char('\n') + description, Qt::ToolTipRole);
    setItemData(count() - 1, description, Qt::AccessibleDescriptionRole);
    if (port.path == kept) kept_index = count() - 1;
  }
  setCurrentIndex(kept_index);
  describe_choice();  // the caller may hold the signals back
  update();
}

std::string PortBox::chosen_port() const {
  return currentIndex() >= 0 ? currentData().toByteArray().toStdString() : std::string();
}

void PortBox::when_closed(std::function<void()> change) {
  if (!view()->isVisible()) {
    change();
    return;
  }
  pending_ = std::move(change);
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
  // After the box has finished closing: the change may refill it.
  if (pending_) QTimer::singleShot(0, this, std::exchange(pending_, nullptr));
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
