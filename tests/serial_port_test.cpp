/*
 * Exercises PosixSerialPort against a pseudo-terminal from PtyPair, whose master side the test
 * reads and writes as the device would. The tests cover reading what is waiting and writing large
 * buffers whole. They also cover refusing calls once closed and failing a write after the master
 * hangs up. The rest check the text of open failures: missing or non-tty paths, a port already
 * held, and permission denials whose hint names the device's group. Run as root, the permission
 * case forks a child that drops to uid and gid 65534 so a denial can happen at all.
 */
#include "link/posix_serial_port.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "link/error_text.h"
#include "support/pty_pair.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The id of the group "dialout", if the system has one.
std::optional<gid_t> dialout_gid() {
  // getgrnam_r keeps the entry's strings in buffer and returns ERANGE when it is too small, so the
  // loop doubles it, 1024 then 2048 and so on, until the entry fits.
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(1024);
  while (::getgrnam_r("dialout", &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  // found stays null when no group has that name, and on any error other than ERANGE.
  if (found == nullptr) return std::nullopt;
  return found->gr_gid;
}

TEST(PosixSerialPort, ReadsWhatIsWaitingAndWritesWholeFrames) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  ASSERT_TRUE(port.is_open());
  EXPECT_EQ(port.bytes_waiting(), 0u);
  // read returns an empty result once its timeout passes with nothing to read.
  EXPECT_TRUE(port.read(3).empty()) << "nothing arrives within the read timeout";

  pty.write(Bytes{0xBB, 0x01, 0x00, 0x01});
  // The bytes cross the pty asynchronously, so this polls up to 100 times, 5 ms apart, for all
  // four to arrive.
  for (int i = 0; i < 100 && port.bytes_waiting() < 4; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(port.bytes_waiting(), 4u);
  EXPECT_EQ(port.read(1), Bytes{0xBB});
  // read hands back the three bytes that are there rather than waiting for eight.
  EXPECT_EQ(port.read(8), (Bytes{0x01, 0x00, 0x01}));

  const Bytes big(3000, 0x5A);  // more than one write call may take at once
  // write must keep going until every byte is taken; the master side then reads exactly 3000 bytes
  // back.
  port.write(big);
  EXPECT_EQ(pty.read(big.size()), big);
}

TEST(PosixSerialPort, ClosedPortRefusesEverything) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  port.close();
  port.close();  // idempotent
  EXPECT_FALSE(port.is_open());
  EXPECT_THROW(port.bytes_waiting(), SerialError);
  EXPECT_THROW(port.read(1), SerialError);
  EXPECT_THROW(port.write(Bytes{1}), SerialError);
}

TEST(PosixSerialPort, VanishedDeviceFailsTheWriteNamingThePort) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  // Closing the master hangs up the slave; the failed write must then name the port and the likely
  // cause.
  pty.close_master();
  try {
    port.write(Bytes{0xAA, 0x00, 0x00, 0x00});
    FAIL() << "write to a hung-up port must fail";
  } catch (const SerialError& e) {
    EXPECT_TRUE(contains(e.what(), pty.slave_path())) << e.what();
    EXPECT_TRUE(contains(e.what(), "unplugged")) << e.what();
  }
}

struct OpenFailure {
  const char* name;
  std::string path;
  std::vector<std::string> message_parts;
  friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
};

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

// Constructing the port is what opens it, so each bad path must throw from the constructor with
// port() equal to the path given.
TEST_P(OpenFailures, CarryThePortTheReasonAndAHint) {
  const OpenFailure& c = GetParam();
  try {
    PosixSerialPort port(c.path, PortSettings{});
    FAIL() << c.path << " must not open";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.port(), c.path);
    for (const std::string& part : c.message_parts) {
      EXPECT_TRUE(contains(e.what(), part)) << e.what() << " lacks " << part;
    }
  }
}

// A missing device gets the system's reason plus a hint; /dev/null exists but is not a terminal,
// so it gets the not-a-serial-port text instead.
INSTANTIATE_TEST_SUITE_P(
    PosixSerialPort, OpenFailures,
    ::testing::Values(
        OpenFailure{"missing",
                    "/dev/ttyQUENVARO9",
                    {"could not open /dev/ttyQUENVARO9: No such file or directory", "not present"}},
        OpenFailure{"not_a_tty", "/dev/null", {"could not open /dev/null: not a serial port"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The second open is refused while the first is alive; once holder leaves this scope, its
// destructor releases the port and a fresh open succeeds.
TEST(PosixSerialPort, PortHeldByAnotherOpenIsBusyUntilReleased) {
  PtyPair pty;
  {
    PosixSerialPort holder(pty.slave_path(), PortSettings{});
    try {
      PosixSerialPort second(pty.slave_path(), PortSettings{});
      FAIL() << "a held port must be refused";
    } catch (const SerialError& e) {
      EXPECT_EQ(std::string(e.what()), "could not open " + pty.slave_path() +
                                           ": Device or resource busy (another program is using "
                                           "this port)");
    }
  }
  // The temporary is built and destroyed at once; only its construction is checked.
  EXPECT_NO_THROW(PosixSerialPort(pty.slave_path(), PortSettings{}));
}

TEST(PosixSerialPort, PermissionHintNamesTheOwningGroup) {
  const std::optional<gid_t> dialout = dialout_gid();
  if (!dialout) GTEST_SKIP() << "no dialout group on this system";
  std::string path = "/tmp/quenvaro-device-XXXXXX";
  // mkstemp replaces the Xs with a unique name and creates the file; only the group that owns it
  // matters to the hint.
  const int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  // A uid of -1 leaves the owner as it is and changes just the group.
  ASSERT_EQ(::fchown(fd, static_cast<uid_t>(-1), *dialout), 0);
  ::close(fd);
  // The file must still exist here, since the hint names the group that owns the path; it is
  // removed only afterwards.
  const std::string message = describe_open_failure(path, EACCES);
  ::unlink(path.c_str());
  EXPECT_EQ(message, std::string("could not open ") + path +
                         ": Permission denied (the device belongs to group 'dialout'; add your "
                         "user to it with 'sudo usermod -aG dialout $USER', then log in again)");
}

// The message a user without access to the device gets. Root passes every
// permission check, so as root the open is tried by a child that has given
// up root for "nobody".
std::string open_failure_without_access(const std::string& path) {
  // Without root, mode 0 denies even the owner; an empty result means the open succeeded.
  if (::geteuid() != 0) {
    ::chmod(path.c_str(), 0);
    try {
      PosixSerialPort port(path, PortSettings{});
    } catch (const SerialError& e) {
      return e.what();
    }
    return {};
  }
  std::array<int, 2> pipe_fds{};
  if (::pipe(pipe_fds.data()) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string message = "opened";
    // setgid must come before setuid, since once the uid is no longer root the gid can no longer
    // be changed.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) message = "could not drop root";
    try {
      PosixSerialPort port(path, PortSettings{});
    } catch (const SerialError& e) {
      message = e.what();
    }
    // The child reports through the pipe and leaves with _exit, so the forked copy runs none of
    // the test framework's exit handlers.
    const ssize_t written = ::write(pipe_fds[1], message.data(), message.size());
    ::_exit(written > 0 ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string message;
  std::array<char, 512> buf;  // filled by read
  // Reads until end of file, which comes once the child exits, because the parent closed its own
  // copy of the write end first.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf.data(), buf.size())) > 0;)
    message.append(buf.data(), static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  return message;
}

TEST(PosixSerialPort, DeviceWithoutAccessSaysWhichGroupToJoin) {
  const std::optional<gid_t> dialout = dialout_gid();
  if (!dialout) GTEST_SKIP() << "no dialout group on this system";
  PtyPair pty;
  // As on a USB adapter: owned by root and group dialout, rw for the group only.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(pty.slave_path().c_str(), static_cast<uid_t>(-1), *dialout), 0);
  }
  ::chmod(pty.slave_path().c_str(), 0660);
  // The denial must carry both the system's text and the usermod hint.
  const std::string message = open_failure_without_access(pty.slave_path());
  EXPECT_TRUE(contains(message, "could not open " + pty.slave_path() + ": Permission denied"))
      << message;
  EXPECT_TRUE(contains(message, "usermod -aG")) << message;
}

TEST(ErrorText, IsTheSystemsTextForTheErrno) {
  EXPECT_EQ(error_text(EBUSY), "Device or resource busy");
  EXPECT_EQ(error_text(EACCES), "Permission denied");
  // Even an errno the system does not know yields some text, so a message never ends in an empty
  // reason.
  EXPECT_FALSE(error_text(-12345).empty()) << "an unknown number still gets a text";
}

}  // namespace
}  // namespace quenvaro
