// A smooth grasp through libquenvaro-hand: opens the port, opens the hand,
// closes it over 1.5 s and waits for the board's 完成. Ctrl+C stops the
// hand at once, even in the middle of the move.
//
//   grasp PORT      (a device, a published board, rfc2217://HOST:PORT, ...)
//
// Exit codes are hand_ctl's: 0 done, 3 the port cannot be opened, 4 no
// answer, 5 refused, 6 no 完成 in time, 7 link lost, 128 stopped.
#include <pthread.h>
#include <signal.h>

#include <quenvaro/hand.h>
#include <chrono>
#include <cstdio>
#include <stop_token>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: grasp PORT\n");
    return 2;
  }
  // Ctrl+C is read by a thread, not a handler: stop() may be called from
  // any thread, but nothing of the library from a signal handler. Blocked
  // before any thread starts, so every thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    quenvaro::Hand hand{argv[1]};
    std::jthread watcher([&hand, &signals](std::stop_token done) {
      const timespec tick{0, 100'000'000};
      while (!done.stop_requested()) {
        if (sigtimedwait(&signals, nullptr, &tick) > 0) {
          std::error_code ignored;  // the call in progress reports it
          hand.stop(ignored);
          return;
        }
      }
    });
    hand.angles({40, 40, 40, 40, 40, 40, 40, 40});
    const quenvaro::Result grasp = hand.move({150, 30, 150, 30, 150, 30, 140, 50}, 1500ms,
                                             quenvaro::Profile::Smooth, quenvaro::Wait::done());
    std::printf("grasped: 完成 %lld ms after the last frame\n",
                static_cast<long long>(grasp.done_after.count() / 1000));
    return 0;
  } catch (const quenvaro::Error& e) {
    std::fprintf(stderr, "grasp: %s\n", e.what());
    return e.code().value();
  }
}
