#include "console/log_panel.h"

#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QTime>

#include "console/log_format.h"
#include "console/log_view.h"

namespace quenvaro::console {

namespace {

constexpr int LOG_LINES = 6;
// The log may shrink below its six lines in a small window, never below this.
constexpr int LOG_MIN_LINES = 3;

QFont log_font() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontDatabase::families().contains(QStringLiteral("Consolas"))) {
    font = QFont(QStringLiteral("Consolas"));
  }
  font.setPointSize(9);
  // Hex, times and Han characters need no shaping or kerning; laying out a
  // line without them is a quarter cheaper, and the log gets many lines.
  font.setStyleStrategy(QFont::PreferNoShaping);
  font.setKerning(false);
  return font;
}

}  // namespace

LogPanel::LogPanel(QWidget* parent) : QGroupBox(QStringLiteral("通信日志"), parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  log_text_ = new LogView;
  log_text_->setObjectName(QStringLiteral("log_text"));
  log_text_->setAccessibleName(QStringLiteral("通信日志"));
  log_text_->setFont(log_font());
  log_text_->set_visible_lines(LOG_LINES, LOG_MIN_LINES);
  layout->addWidget(log_text_);
}

void LogPanel::log_lines(const QStringList& messages) {
  if (messages.isEmpty()) return;
  const QTime now = QTime::currentTime();
  QStringList lines;
  lines.reserve(messages.size());
  for (const QString& message : messages) lines << log_line(now, message);
  log_text_->append_lines(lines);
}

}  // namespace quenvaro::console
