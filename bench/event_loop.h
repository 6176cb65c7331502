// The event loop as the console runs it, for a while: a benchmark that
// waited with QTest::qWait would wake every 10 ms itself and be measured.
#pragma once

#include <QEventLoop>
#include <QTimer>

namespace quenvaro::bench {

inline void run_loop_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace quenvaro::bench
