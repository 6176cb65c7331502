#include "link/posix_serial_port.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <cerrno>

#include "support/pty_pair.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PosixSerialPort, ReadsWhatIsWaitingAndWritesWholeFrames) {
  PtyPair pty;
  PosixSerialPort port(pty.slave_path(), PortSettings{});
  ASSERT_TRUE(port.is_open());
  EXPECT_EQ(port.bytes_waiting(), 0u);
  EXPECT_TRUE(port.read(3).empty()) << "nothing arrives within the read timeout";

  pty.write(Bytes{0xBB, 0x01, 0x00, 0x01});
  for (int i = 0; i < 100 && port.bytes_waiting() < 4; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(port.bytes_waiting(), 4u);
  EXPECT_EQ(port.read(1), Bytes{0xBB});
  EXPECT_EQ(port.read(8), (Bytes{0x01, 0x00, 0x01}));

  const Bytes big(3000, 0x5A);  // more than one write call may take at once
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

INSTANTIATE_TEST_SUITE_P(
    PosixSerialPort, OpenFailures,
    ::testing::Values(
        OpenFailure{"missing",
                    "/dev/ttyQUENVARO9",
                    {"could not open /dev/ttyQUENVARO9: No such file or directory", "not present"}},
        OpenFailure{"not_a_tty", "/dev/null", {"could not open /dev/null: not a serial port"}}),
    [](const auto& test) { return std::string(test.param.name); });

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
  EXPECT_NO_THROW(PosixSerialPort(pty.slave_path(), PortSettings{}));
}

TEST(PosixSerialPort, PermissionHintNamesTheOwningGroup) {
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no dialout group on this system";
  char path[] = "/tmp/quenvaro-device-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchown(fd, static_cast<uid_t>(-1), dialout->gr_gid), 0);
  ::close(fd);
  const std::string message = describe_open_failure(path, EACCES);
  ::unlink(path);
  EXPECT_EQ(message, std::string("could not open ") + path +
                         ": Permission denied (the device belongs to group 'dialout'; add your "
                         "user to it with 'sudo usermod -aG dialout $USER', then log in again)");
}

}  // namespace
}  // namespace quenvaro
