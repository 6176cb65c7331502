// Small builders shared by the panels, so each panel reads as its layout.
#pragma once

#include <QSlider>
#include <QString>

class QBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace quenvaro::console {

// A slider that can be made to let go of the mouse: a stop or a lost link
// ends the operator's drag, so that moving on sends nothing more until the
// handle is pressed again.
class Slider : public QSlider {
 public:
  using QSlider::QSlider;
  // Ends a drag or a held press on the groove, as the button's release
  // would, without moving the handle; nothing when the slider is not held.
  void let_go();
};

// Gives the widget a minimum width of `chars` digit widths of its font (plus
// a button's bevel), or what its text needs if that is wider.
void set_width_chars(QWidget* widget, int chars);

QLabel* make_label(const QString& text, int width_chars = 0);
QPushButton* make_button(const QString& text, const QString& object_name, int width_chars = 0);

// A horizontal slider over lo..hi. Appearance and controls are inverted
// together when `high_on_left`, so the arrow keys move the handle the way it
// is drawn. The wheel moves it only while it has keyboard focus, so scrolling
// across the window does not drive servos.
Slider* make_slider(int lo, int hi, bool high_on_left, const QString& accessible_name,
                    const QString& object_name);

// A layout holding just `widget`, with the given outer margins: the pad a
// cell or row needs around one item.
QBoxLayout* padded(QWidget* widget, int left, int top, int right, int bottom);

// A horizontal separator line with 4 px on each side.
QLayout* separator();

}  // namespace quenvaro::console
