// The yardstick for the console's start-up: a bare Qt 6 window with four
// widgets, shown the way hand_gui shows its window, so scripts/bench can
// time both from exec to the window on screen in the same run.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare Qt window"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Label")));
  layout->addWidget(new QComboBox);
  layout->addWidget(new QPushButton(QStringLiteral("Button")));
  layout->addWidget(new QPlainTextEdit);
  window.show();
  return QApplication::exec();
}
