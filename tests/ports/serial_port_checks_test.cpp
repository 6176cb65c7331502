// What a connect refuses to open: nothing but a serial line of this user in
// no one else's use is opened or listed, and nothing is written or changed
// on anything else.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "link/posix_serial_port.h"
#include "ports/port_list.h"
#include "session/port_texts.h"
#include "support/pty_pair.h"
#include "support/system_tree.h"
#include "support/terminal.h"

namespace quenvaro::ports {
namespace {

namespace fs = std::filesystem;
using testing::device_number;
using testing::SystemTree;
using testing::Terminal;

// What a connect says, or "opened".
std::string connect(const std::string& port, const SystemRoots& roots) {
  try {
    PosixSerialPort opened(port, PortSettings{}, roots);
    return "opened";
  } catch (const SerialError& e) {
    return session::failure_text(e);
  }
}

bool listed(const std::string& port, const SystemTree& tree) {
  const std::vector<PortInfo> ports = list_port_infos({tree.roots(), tree.dev() / "no-boards"});
  return std::any_of(ports.begin(), ports.end(), [&](const PortInfo& p) { return p.path == port; });
}

constexpr const char* NOT_SERIAL = ": 不是串口设备 (Inappropriate ioctl for device)";

TEST(PortChecks, DevicesThatAreNoSerialLineAreNeverOpened) {
  SystemTree tree;
  const fs::path fifo = tree.dev() / "ttyUSB7";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int opens = ::inotify_init1(IN_NONBLOCK);  // sees every open of the FIFO
  ASSERT_GE(::inotify_add_watch(opens, fifo.c_str(), IN_OPEN), 0);
  for (const std::string& device :
       {fifo.string(), std::string("/dev/null"), std::string("/dev/zero"), std::string("/dev/tty"),
        std::string("/dev/ptmx"), std::string("/dev/pts/ptmx")}) {
    EXPECT_EQ(connect(device, tree.roots()), device + NOT_SERIAL);
  }
  std::array<char, 256> event{};
  EXPECT_LT(::read(opens, event.data(), event.size()), 0) << "the FIFO was opened";
  ::close(opens);
  // Links in /dev to them are not listed either.
  fs::create_symlink("/dev/null", tree.dev() / "ttyUSB8");
  fs::create_symlink("/dev/ptmx", tree.dev() / "ttyUSB9");
  EXPECT_FALSE(listed((tree.dev() / "ttyUSB8").string(), tree));
  EXPECT_FALSE(listed((tree.dev() / "ttyUSB9").string(), tree));
}

// A terminal a session runs in, the kernel's console: listed nowhere, and a
// link swapped to one after the listing opens nothing.
TEST(PortChecks, TerminalsInUseAreNeitherListedNorTouched) {
  struct Case {
    const char* what;
    void (*make)(SystemTree&, const Terminal&);
    const char* text;
  };
  const std::vector<Case> cases = {
      {"a session's terminal",
       [](SystemTree& t, const Terminal& term) {
         t.add_session(4242, device_number(term.slave_path()));
       },
       "是正在使用的终端，不是控制板的串口"},
      {"the kernel's console",
       [](SystemTree& t, const Terminal& term) {
         t.set_console("ttyQ0", device_number(term.slave_path()));
       },
       "是系统控制台，不是控制板的串口"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemTree tree;
    testing::PtyPair board;
    const Terminal terminal;
    c.make(tree, terminal);
    EXPECT_EQ(connect(terminal.slave_path(), tree.roots()), terminal.slave_path() + ": " + c.text);

    const fs::path link = tree.dev() / "ttyUSB9";
    fs::create_symlink(board.slave_path(), link);  // as socat's link= makes
    ASSERT_TRUE(listed(link.string(), tree));
    fs::remove(link);
    fs::create_symlink(terminal.slave_path(), link);  // swapped after the listing
    EXPECT_EQ(connect(link.string(), tree.roots()), link.string() + ": " + c.text);
    EXPECT_FALSE(listed(link.string(), tree));
    EXPECT_TRUE(terminal.untouched());
  }
}

TEST(PortChecks, APseudoTerminalBehindALinkMustBeThisUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a terminal to another user";
  SystemTree tree;
  const Terminal theirs;
  ASSERT_EQ(::chown(theirs.slave_path().c_str(), 65534, static_cast<gid_t>(-1)), 0);
  const fs::path link = tree.dev() / "ttyUSB3";
  fs::create_symlink(theirs.slave_path(), link);
  EXPECT_FALSE(listed(link.string(), tree));
  EXPECT_EQ(connect(link.string(), tree.roots()),
            link.string() + ": 是其他用户的终端，不是控制板的串口");
  EXPECT_TRUE(theirs.untouched());
}

TEST(PortChecks, AnotherProgramHoldingThePortIsNamed) {
  SystemTree tree;
  const Terminal line;
  tree.add_holder(4343, "minicom", line.slave_path());
  EXPECT_EQ(
      connect(line.slave_path(), tree.roots()),
      line.slave_path() + ": 已被其他程序占用（minicom，pid 4343） (Device or resource busy)");
  EXPECT_TRUE(line.untouched());
}

}  // namespace
}  // namespace quenvaro::ports
