/*
 * Formats one log line as the time in 24-hour "[HH:mm:ss] " form followed by the message.
 */
#include "console/log_format.h"

namespace quenvaro::console {

QString log_line(const QTime& time, const QString& message) {
  return QLatin1Char('[') + time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") +
         message;
}

}  // namespace quenvaro::console
