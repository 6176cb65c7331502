// The log panel's line format; the words of each line are the session's
// (tests/session/event_text_test.cpp).
#include "console/log_format.h"

#include <QTest>

using namespace quenvaro::console;

class LogFormatTest : public QObject {
  Q_OBJECT

 private slots:
  void logLineHasTwoDigitTimeStamp() {
    QCOMPARE(log_line(QTime(9, 5, 7), QStringLiteral("已断开")),
             QStringLiteral("[09:05:07] 已断开"));
    QCOMPARE(log_line(QTime(23, 59, 0), QStringLiteral("x")), QStringLiteral("[23:59:00] x"));
  }
};

QTEST_GUILESS_MAIN(LogFormatTest)
#include "log_format_test.moc"
