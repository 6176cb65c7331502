#include "console/widget_helpers.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace quenvaro::console {

namespace {

// Lets a wheel event through only to a slider that has keyboard focus; an
// unfocused slider passes it on to its parent unhandled.
class WheelNeedsFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->hasFocus()) return false;
    event->ignore();
    return true;
  }
};

int digits_width(const QWidget* widget, int chars) {
  return widget->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0')));
}

}  // namespace

void Slider::let_go() {
  // The release handler is what clears the pressed part (handle or groove)
  // and stops the groove's repeat; a release with no button held is one.
  const QPointF nowhere(-1, -1);
  QMouseEvent release(QEvent::MouseButtonRelease, nowhere, mapToGlobal(nowhere), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  mouseReleaseEvent(&release);
}

void set_width_chars(QWidget* widget, int chars) {
  if (chars <= 0) return;
  int width = digits_width(widget, chars);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QSize content(width, button->fontMetrics().height());
    width =
        button->style()->sizeFromContents(QStyle::CT_PushButton, &option, content, button).width();
  }
  // Never below what the text itself needs, or the layout could clip it.
  widget->setMinimumWidth(std::max(width, widget->minimumSizeHint().width()));
}

QLabel* make_label(const QString& text, int width_chars) {
  auto* label = new QLabel(text);
  set_width_chars(label, width_chars);
  return label;
}

QPushButton* make_button(const QString& text, const QString& object_name, int width_chars) {
  auto* button = new QPushButton(text);
  button->setObjectName(object_name);
  button->setAutoDefault(false);
  set_width_chars(button, width_chars);
  return button;
}

Slider* make_slider(int lo, int hi, bool high_on_left, const QString& accessible_name,
                    const QString& object_name) {
  auto* slider = new Slider(Qt::Horizontal);
  slider->setRange(lo, hi);
  slider->setSingleStep(1);
  slider->setInvertedAppearance(high_on_left);
  slider->setInvertedControls(high_on_left);
  slider->setFocusPolicy(Qt::StrongFocus);
  slider->setAccessibleName(accessible_name);
  slider->setObjectName(object_name);
  slider->installEventFilter(new WheelNeedsFocus(slider));
  return slider;
}

QBoxLayout* padded(QWidget* widget, int left, int top, int right, int bottom) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(left, top, right, bottom);
  layout->addWidget(widget);
  return layout;
}

QLayout* separator() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return padded(line, 4, 0, 4, 0);
}

}  // namespace quenvaro::console
