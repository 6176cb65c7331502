/*
 * Tests the POSIX serial port over pseudo-terminals and real device paths. A PtyPair's master
 * plays the board, and the port opens its slave path. The tests cover reading what waits, writing
 * whole frames and refusing use after close. They check that open and write failures become
 * SerialError values whose failure_text names the port, gives a hint and ends with the system's
 * errno text. Other tests cover exclusive opens, permission refusals (tried as root through a
 * forked child), input from before the open being discarded, and terminal settings put back on
 * close.
 */
#include "link/posix_serial_port.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "link/error_text.h"
#include "session/account_names.h"
#include "session/port_texts.h"
#include "support/contains.h"
#include "support/eventually.h"
#include "support/pty_pair.h"
#include "support/subprocess.h"
#include "support/terminal.h"

namespace quenvaro {
namespace {

using testing::contains;
using namespace std::chrono_literals;
using testing::PtyPair;
using testing::Terminal;

// The read timeout must pass with nothing queued, so the first read comes back empty. Then
// eventually waits for all four bytes, so the partial reads below see a fixed count: one byte,
// then the three left although eight were asked for.
TEST(PosixSerialPort, ReadsWhatIsWaitingAndWritesWholeFrames) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  ASSERT_TRUE(port.is_open());
  EXPECT_EQ(port.bytes_waiting(), 0u);
  EXPECT_TRUE(port.read(3).empty()) << "nothing arrives within the read timeout";

  pty.write(Bytes{0xBB, 0x01, 0x00, 0x01});
  EXPECT_TRUE(testing::eventually([&] { return port.bytes_waiting() >= 4; }, 10s));
  EXPECT_EQ(port.bytes_waiting(), 4u);
  EXPECT_EQ(port.read(1), Bytes{0xBB});
  EXPECT_EQ(port.read(8), (Bytes{0x01, 0x00, 0x01}));

  const Bytes big(3000, 0x5A);  // more than one write call may take at once
  // One write call of 3000 bytes checks that write keeps going until the whole frame is out.
  // Reading every byte back from the master shows none were dropped.
  port.write(big);
  EXPECT_EQ(pty.read(big.size()), big);
}

TEST(PosixSerialPort, ClosedPortRefusesEverything) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  port.close();
  port.close();  // idempotent
  EXPECT_FALSE(port.is_open());
  // Each call after close must throw SerialError rather than reach the device.
  EXPECT_THROW(port.bytes_waiting(), SerialError);
  EXPECT_THROW(port.read(1), SerialError);
  EXPECT_THROW(port.write(Bytes{1}), SerialError);
}

TEST(PosixSerialPort, VanishedDeviceFailsTheWriteNamingThePort) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  // Closing the master hangs up the slave, so the next write fails the way a device that went away
  // would.
  pty.close_master();
  try {
    port.write(Bytes{0xAA, 0x00, 0x00, 0x00});
    FAIL() << "write to a hung-up port must fail";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.port(), pty.slave_path());
    EXPECT_EQ(e.failure().operation, PortOperation::Write);
    const std::string text = session::failure_text(e);
    // rfind at position 0 is a starts-with test: the text must begin with the slave path and a
    // colon.
    EXPECT_EQ(text.rfind(pty.slave_path() + ": ", 0), 0u) << text;
    // The text must end with the errno's system text in parentheses, the same error_text the
    // ErrorText test checks.
    EXPECT_TRUE(text.ends_with(" (" + error_text(e.code().value()) + ")")) << text;
    EXPECT_TRUE(contains(text, "可能已")) << text;
  }
}

// One case of the parameterised open test. name labels the case for both PrintTo and the test-name
// generator, path is what to open, and message is the whole failure_text expected.
struct OpenFailure {
  const char* name;
  std::string path;
  std::string message;
  friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
};

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(OpenFailures, CarryThePortTheReasonAndAHint) {
  const OpenFailure& c = GetParam();
  try {
    PosixSerialPort port(c.path, PortSettings{});
    FAIL() << c.path << " must not open";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.port(), c.path);
    EXPECT_EQ(session::failure_text(e), c.message);
  }
}

// /dev/null exists but fails a terminal ioctl, so it gets a different errno and hint from a path
// that does not exist.
INSTANTIATE_TEST_SUITE_P(
    PosixSerialPort, OpenFailures,
    ::testing::Values(
        OpenFailure{"missing", "/dev/ttyQUENVARO9",
                    "/dev/ttyQUENVARO9: 设备不存在，可能已拔出 (No such file or directory)"},
        OpenFailure{"not_a_tty", "/dev/null",
                    "/dev/null: 不是串口设备 (Inappropriate ioctl for device)"}),
    [](const auto& test) { return std::string(test.param.name); });

// The holder lives in an inner scope. Once it is destroyed the same path must open again, which
// shows the busy refusal came from the holder and not from the pty.
TEST(PosixSerialPort, PortHeldByAnotherOpenIsBusyUntilReleased) {
  PtyPair pty;
  {
    PosixSerialPort holder(pty.slave_path(), PortSettings{});
    try {
      PosixSerialPort second(pty.slave_path(), PortSettings{});
      FAIL() << "a held port must be refused";
    } catch (const SerialError& e) {
      EXPECT_EQ(e.code(), std::errc::device_or_resource_busy);
      EXPECT_EQ(session::failure_text(e),
                pty.slave_path() + ": 已被其他程序占用 (Device or resource busy)");
    }
  }
  EXPECT_NO_THROW(PosixSerialPort(pty.slave_path(), PortSettings{}));
}

// The message a user without access to the device gets. Root passes every
// permission check, so as root the open is tried by a child that has given
// up root for "nobody".
std::string open_failure_without_access(const std::string& path) {
  // When not root, removing every permission bit is enough for the open to be refused. If the open
  // succeeds anyway, an empty string comes back, which fails the caller's comparison.
  if (::geteuid() != 0) {
    ::chmod(path.c_str(), 0);
    try {
      PosixSerialPort port(path, PortSettings{});
    } catch (const SerialError& e) {
      return session::failure_text(e);
    }
    return {};
  }
  // The child writes its message to a pipe and exits. read_until_closed gathers it until the
  // child's end closes, so the parent gets the failure text, "opened" or "could not drop root".
  testing::Subprocess child = testing::Subprocess::fork(
      [&path] {
        std::string message = "opened";
        // The group is dropped first: once setuid has given up root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) message = "could not drop root";
        try {
          PosixSerialPort port(path, PortSettings{});
        } catch (const SerialError& e) {
          message = session::failure_text(e);
        }
        const ssize_t written = ::write(STDOUT_FILENO, message.data(), message.size());
        return written > 0 ? 0 : 1;
      },
      {.out = testing::Stream::pipe()});
  return testing::read_until_closed(child.out_fd());
}

TEST(PosixSerialPort, DeviceWithoutAccessSaysWhichGroupToJoin) {
  const std::optional<gid_t> dialout = session::group_id("dialout");
  if (!dialout) GTEST_SKIP() << "no dialout group on this system";
  PtyPair pty;
  // As on a USB adapter: owned by root and group dialout, rw for the group only.
  if (::geteuid() == 0) {
    // As root, the pty's group becomes dialout and its owner is kept (-1 leaves the uid as it is).
    // The child that gives up root is outside that group.
    ASSERT_EQ(::chown(pty.slave_path().c_str(), static_cast<uid_t>(-1), *dialout), 0);
  } else if (session::in_group(*dialout)) {
    GTEST_SKIP() << "already in the dialout group";
  }
  ::chmod(pty.slave_path().c_str(), 0660);
  EXPECT_EQ(open_failure_without_access(pty.slave_path()),
            pty.slave_path() +
                ": 权限不足：请把当前用户加入 dialout 组 (sudo usermod -aG dialout "
                "$USER)，然后重新登录 (Permission denied)");
}

// A late answer meant for the last connection must not reach this one.
TEST(PosixSerialPort, InputFromBeforeTheOpenIsThrownAway) {
  PtyPair board;
  board.write(Bytes{0xBB, 0xF0, 0x10, 0xE0});  // 完成, for whoever had the port before
  // The sleep lets the bytes reach the slave's input queue before the open, so the open itself
  // must be what throws them away.
  std::this_thread::sleep_for(50ms);
  PosixSerialPort port(board.slave_path(), PortSettings{});
  EXPECT_EQ(port.bytes_waiting(), 0u);
  // An empty read shows the old frame was thrown away, not just late. The next write, made after
  // the open, is read whole.
  EXPECT_TRUE(port.read(4).empty());
  board.write(Bytes{0xBB, 0x00, 0x00, 0x00});
  EXPECT_EQ(port.read(4), (Bytes{0xBB, 0x00, 0x00, 0x00}));
}

TEST(PosixSerialPort, ClosingPutsTheSettingsBackAsFound) {
  const Terminal line;  // cooked, at the pty's default speed
  PosixSerialPort port(line.slave_path(), PortSettings{});
  EXPECT_FALSE(line.settings_as_before()) << "raw 115200 while open";
  port.close();
  EXPECT_TRUE(line.settings_as_before());
}

TEST(ErrorText, IsTheSystemsTextForTheErrno) {
  EXPECT_EQ(error_text(EBUSY), "Device or resource busy");
  EXPECT_EQ(error_text(EACCES), "Permission denied");
  EXPECT_FALSE(error_text(-12345).empty()) << "an unknown number still gets a text";
}

}  // namespace
}  // namespace quenvaro
