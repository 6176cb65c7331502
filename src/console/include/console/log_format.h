// The log panel's line format, kept out of the widgets so it can be tested
// alone. What a line says comes from the session layer's texts.
#pragma once

#include <QString>
#include <QTime>

namespace quenvaro::console {

// "[HH:MM:SS] message" on a 24-hour clock.
QString log_line(const QTime& time, const QString& message);

}  // namespace quenvaro::console
