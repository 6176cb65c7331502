/* The floor for a one-shot gesture: what `hand_ctl -p PORT rock` does, with
 * nothing else. Opens the port raw at 115200, writes a nop and waits for its
 * answer, keeps the board's 10 ms between frames, writes rock and waits for
 * its status response. Exit 0 on OK, 1 without an answer.
 * Usage: bare_gesture PORT */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int answer(int fd, unsigned char id) {
  unsigned char r[4];
  size_t got = 0;
  while (got < sizeof r) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 500) <= 0) return 0;
    const ssize_t n = read(fd, r + got, sizeof r - got);
    if (n <= 0) return 0;
    got += (size_t)n;
  }
  return r[0] == 0xBB && r[1] == id && (r[1] ^ r[2]) == r[3] && r[2] == 0;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  struct termios t;
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  tcsetattr(fd, TCSANOW, &t);
  tcflush(fd, TCIFLUSH);

  static const unsigned char nop[] = {0xAA, 0x00, 0x00, 0x00};
  static const unsigned char rock[] = {0xAA, 0x01, 0x00, 0x01};
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  if (write(fd, nop, sizeof nop) != sizeof nop || !answer(fd, 0x00)) return 1;
  next.tv_nsec += 10L * 1000 * 1000;
  if (next.tv_nsec >= 1000L * 1000 * 1000) {
    next.tv_nsec -= 1000L * 1000 * 1000;
    ++next.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  if (write(fd, rock, sizeof rock) != sizeof rock || !answer(fd, 0x01)) return 1;
  close(fd);
  return 0;
}
