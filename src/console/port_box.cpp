/*
 * A fixed-width port drop-down whose closed label elides long device names while the open list and
 * tooltips show them whole. choose_port decides which port to show from a listing, set_ports
 * refills the box from that decision, and paintEvent draws the label through shown_text. An
 * operator's port that is no longer listed stays as a disabled, marked last entry. A refill asked
 * for while the list is open waits in pending_ until hidePopup. just_closed_ keeps list_has_keys
 * true for one more event-loop turn after closing.
 */
#include "console/port_box.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

#include "ports/port_name.h"
#include "session/port_description.h"
#include "session/port_texts.h"

namespace quenvaro::console {

namespace {
constexpr int GONE_ROLE = Qt::UserRole + 1;  // the entry is a chosen port no longer listed

QString gone_mark() { return QString::fromUtf8(quenvaro::session::GONE_PORT_MARK); }
}  // namespace

QString elided_port_name(const QString& name, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(name) <= width) return name;
  // Empty when the name ends in '/', equal to the name when it has no '/'; either way the whole
  // name is elided instead.
  const QString last = name.section(QLatin1Char('/'), -1);
  if (last.isEmpty() || last == name) return metrics.elidedText(name, Qt::ElideMiddle, width);
  QString tail = QStringLiteral("…/") + last;
  if (metrics.horizontalAdvance(tail) <= width) return tail;
  return metrics.elidedText(last, Qt::ElideMiddle, width);
}

QString shown_port_name(const std::string& port) {
  return QString::fromStdString(quenvaro::ports::printable_port_name(port));
}

PortChoice choose_port(const std::vector<std::string>& listed, const std::string& current,
                       bool by_operator) {
  // Order: a listed current port stays; an operator's choice is kept even when gone, and flagged;
  // with nothing listed the current one (maybe empty) stays; else the first listed, e.g. listed
  // {A, B}, current C, not by the operator, gives A.
  if (std::find(listed.begin(), listed.end(), current) != listed.end()) return {current};
  if (by_operator && !current.empty()) return {current, true};
  if (listed.empty()) return {current};
  return {listed.front()};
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
  // With no entry current (index -1) the tooltip falls back to kept_name_.
  setToolTip(index >= 0 ? itemData(index, Qt::ToolTipRole).toString() : kept_name_);
  setAccessibleDescription(index >= 0 ? itemData(index, Qt::AccessibleDescriptionRole).toString()
                                      : QString());
}

void PortBox::set_ports(const std::vector<quenvaro::ports::PortInfo>& ports,
                        const PortChoice& choice) {
  // Not a placeholder text: that would widen the box to the name.
  kept_name_ = shown_port_name(choice.port);
  clear();
  // Stays -1 when the port is neither listed nor gone, leaving the box empty so that it shows
  // kept_name_.
  int chosen = -1;
  for (const quenvaro::ports::PortInfo& port : ports) {
    if (port.path == choice.port) chosen = count();
    add_entry(port.path, QString::fromStdString(quenvaro::session::port_description(port)));
  }
  if (choice.gone) {
    chosen = count();
    add_gone_entry(choice.port);
  }
  setCurrentIndex(chosen);
  describe_choice();  // the caller may hold the signals back
  update();
}

void PortBox::add_entry(const std::string& port, const QString& description) {
  const QString name = shown_port_name(port);
  // The raw port bytes ride in the item data, and chosen_port reads them back rather than the
  // printable shown name.
  addItem(name, QByteArray::fromStdString(port));
  setItemData(count() - 1, name + QLatin1Char('\n') + description, Qt::ToolTipRole);
  setItemData(count() - 1, description, Qt::AccessibleDescriptionRole);
}

void PortBox::add_gone_entry(const std::string& port) {
  add_entry(port, QString::fromUtf8(quenvaro::session::GONE_PORT_DESCRIPTION));
  const int index = count() - 1;
  const QString text = shown_port_name(port) + gone_mark();
  setItemText(index, text);
  setItemData(index, text, Qt::AccessibleTextRole);
  // choice_gone looks for this role, which the listed entries never carry.
  setItemData(index, true, GONE_ROLE);
  // Greyed in the open list, and neither the pointer nor the keys pick it.
  if (auto* items = qobject_cast<QStandardItemModel*>(model()))
    items->item(index)->setEnabled(false);
}

std::string PortBox::chosen_port() const {
  return currentIndex() >= 0 ? currentData().toByteArray().toStdString() : std::string();
}

bool PortBox::choice_gone() const { return currentIndex() >= 0 && currentData(GONE_ROLE).toBool(); }

void PortBox::when_closed(std::function<void()> change) {
  // A closed list runs the change at once; an open one stores it, replacing any earlier stored
  // change, so only the latest runs.
  if (!view()->isVisible()) {
    change();
    return;
  }
  pending_ = std::move(change);
}

QString PortBox::shown_text() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  if (!choice_gone()) {
    const QString name = currentIndex() >= 0 ? currentText() : kept_name_;
    return elided_port_name(name, fontMetrics(), field.width());
  }
  // The mark always shows whole; the name gives up the room.
  const QString mark = gone_mark();
  const int room = field.width() - fontMetrics().horizontalAdvance(mark);
  return elided_port_name(shown_port_name(chosen_port()), fontMetrics(), room) + mark;
}

bool PortBox::list_has_keys() const { return view()->isVisible() || just_closed_; }

void PortBox::hidePopup() {
  const bool was_open = view()->isVisible();
  QComboBox::hidePopup();
  if (!was_open) return;  // the box also calls this with its list closed
  just_closed_ = true;
  // Cleared on the next event-loop turn, after the key that closed the list has been handled.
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
  // No choice or a gone one is drawn in the placeholder colour.
  if (currentIndex() < 0 || choice_gone()) {
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
  }
  option.currentText = shown_text();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace quenvaro::console
