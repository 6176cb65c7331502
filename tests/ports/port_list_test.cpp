/*
 * Tests how ports are shown, found and ordered for the console's list. printable_port_name turns
 * any byte string into one line of valid UTF-8. The listing tests build a SystemTree with its own
 * sys and dev roots, or private temporary directories holding links to live pseudo-terminals, then
 * check which entries list_port_infos, list_published_ports and list_serial_links keep and in what
 * order. The combined listing groups ports by kind, sorts each group naturally, and carries the
 * USB details that port_description turns into text.
 */
#include "ports/port_list.h"
#include "ports/port_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include "session/port_description.h"
#include "support/pty_pair.h"
#include "support/system_tree.h"
#include "support/temp_dir.h"

namespace quenvaro::ports {
namespace {

namespace fs = std::filesystem;

TEST(PortName, ShownOnOneLineAsValidText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/ttyUSB0\n[09:41:07] 已连接 /dev/ttyS0", "/dev/ttyUSB0\\n[09:41:07] 已连接 /dev/ttyS0"},
      {"a\tb\rc\x1b[31m\x01\x7f", R"(a\tb\rc\e[31m\x01\x7F)"},
      {"/dev/\xff\xfeport", "/dev/\uFFFD\uFFFDport"},
      {"\xe4\xb8", "\uFFFD\uFFFD"},              // a sequence cut short
      {"\xc0\xaf", "\uFFFD\uFFFD"},              // overlong '/'
      {"x\u2028y\u0085z", "x\\u2028y\\u0085z"},  // line separators
      {"板子", "板子"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(printable_port_name(name), shown) << shown;
}

TEST(PortList, NaturalOrder) {
  std::vector<std::string> names = {"/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB1",
                                    "/dev/ttyS10",   "/dev/ttyS9",   "/dev/ttyUSB02"};
  // natural_less compares digit runs by value, except that a run with a leading zero sorts before
  // the unpadded numbers, as ttyUSB02 shows.
  std::sort(names.begin(), names.end(), natural_less);
  // A leading zero sorts as a fraction, as `ls -v` has it.
  EXPECT_EQ(names,
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS9", "/dev/ttyS10", "/dev/ttyUSB02",
                                      "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

using testing::TempDir;

// The likeliest hand first: USB adapters, then other serial devices, then
// links in /dev, then the simulated boards, each in natural order; the
// legacy ttyS ports with no UART behind them and the kernel's console left
// out.
TEST(PortList, UsbFirstThenSerialThenLinksThenBoards) {
  // The tree's roots are what list_port_infos reads instead of the live system, and tree.dev() is
  // the dev root whose paths the results carry.
  testing::SystemTree tree;
  const std::string usb_dir = "devices/pci0000:00/usb1/1-1";
  tree.add_usb_device(usb_dir, "FTDI", "FT232R USB UART", "A50285BI");
  // All three ttys sit under the USB device's directory, so each is listed as Usb; ttyACM0 sorts
  // ahead of the ttyUSB names.
  tree.add_tty("ttyUSB10", makedev(188, 10), usb_dir + "/1-1:1.0/ttyUSB10");
  tree.add_tty("ttyUSB2", makedev(188, 2), usb_dir + "/1-1:1.0/ttyUSB2");
  tree.add_tty("ttyACM0", makedev(166, 0), usb_dir + "/1-1:1.2");
  tree.add_tty("ttyS0", makedev(4, 64), "devices/platform/serial8250/ttyS0", "4");  // a 16550A
  // ttyS1, with UART type "0", is left out; ttyS4 is left out because it is set as the console
  // below.
  tree.add_tty("ttyS1", makedev(4, 65), "devices/platform/serial8250/ttyS1", "0");  // phantom
  tree.add_tty("ttyS4", makedev(4, 68), "devices/pnp0/00:04/ttyS4", "4");
  tree.set_console("ttyS4", makedev(4, 68));
  // With no device path, tty0 is not listed.
  tree.add_tty("tty0", makedev(4, 0));  // virtual console: no device behind it
  fs::create_directories(tree.dev() / "serial/by-id");
  fs::create_symlink("../../ttyUSB2",
                     tree.dev() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  testing::PtyPair socat;
  // A link in dev to a pty with no sysfs entry is listed as DevLink, after the Serial group.
  fs::create_symlink(socat.slave_path(), tree.dev() / "ttyUSB9");

  TempDir boards;
  ::chmod(boards.path().c_str(), 0700);
  testing::PtyPair board;
  const std::string published = (boards.path() / ("rig-" + std::to_string(::getpid()))).string();
  // The link's name ends in this process's pid and it points at a live pty, the form accepted as a
  // published board.
  fs::create_symlink(board.slave_path(), published);

  const std::vector<PortInfo> ports = list_port_infos({tree.roots(), boards.path()});
  std::vector<std::string> paths;
  std::vector<PortKind> kinds;
  for (const PortInfo& port : ports) {
    paths.push_back(port.path);
    kinds.push_back(port.kind);
  }
  const auto dev = [&tree](const char* name) { return (tree.dev() / name).string(); };
  // Published boards come last, after the dev links.
  EXPECT_EQ(paths, (std::vector<std::string>{dev("ttyACM0"), dev("ttyUSB2"), dev("ttyUSB10"),
                                             dev("ttyS0"), dev("ttyUSB9"), published}));
  EXPECT_EQ(kinds,
            (std::vector<PortKind>{PortKind::Usb, PortKind::Usb, PortKind::Usb, PortKind::Serial,
                                   PortKind::DevLink, PortKind::Published}));
  // The description lists manufacturer, product and serial number from the USB device and ends
  // with the by-id link; ttyUSB2 is ports[1] because ttyACM0 sorts first.
  EXPECT_EQ(session::port_description(ports[1]),
            "制造商 FTDI，产品 FT232R USB UART，序列号 A50285BI，" +
                dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
  EXPECT_EQ(ports[0].usb.by_id, "");  // the ACM port has no by-id link here
}

TEST(PortList, PublishedPortsAreBoardsInAPrivateDirectory) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  testing::PtyPair rig2;  // boards this process plays, named for its pid
  testing::PtyPair rig10;
  const std::string pid = std::to_string(::getpid());
  // Made in the reverse of the expected order; the /dev/null link, the link to a missing pty and
  // the plain file must all be left out.
  fs::create_symlink(rig10.slave_path(), dir.path() / ("rig10-" + pid));
  fs::create_symlink(rig2.slave_path(), dir.path() / ("rig2-" + pid));
  fs::create_symlink("/dev/null", dir.path() / ("not-a-pty-" + pid));
  fs::create_symlink("/dev/pts/999999", dir.path() / ("stale-" + pid));
  std::ofstream(dir.path() / "plain-file") << "x";

  const std::vector<std::string> expected = {(dir.path() / ("rig2-" + pid)).string(),
                                             (dir.path() / ("rig10-" + pid)).string()};
  EXPECT_EQ(list_published_ports(dir.path()), expected);

  ::chmod(dir.path().c_str(), 0777);  // anyone could plant a link: ignore it all
  // A directory that others may write to is not trusted, so even the valid boards in it are
  // dropped; 0720 shows that group write alone is enough.
  EXPECT_TRUE(list_published_ports(dir.path()).empty());
  ::chmod(dir.path().c_str(), 0720);
  EXPECT_TRUE(list_published_ports(dir.path()).empty());
}

TEST(PortList, SerialNamedLinksToCharacterDevicesAreListed) {
  TempDir dev;
  testing::PtyPair board2;
  testing::PtyPair board10;
  fs::create_symlink(board10.slave_path(), dev.path() / "ttyUSB10");  // as socat's link= makes
  fs::create_symlink(board2.slave_path(), dev.path() / "ttyUSB2");
  fs::create_symlink("/dev/null", dev.path() / "ttyACM0");         // any character device
  fs::create_symlink(board2.slave_path(), dev.path() / "mylink");  // not a serial name
  fs::create_symlink("/dev/pts/999999", dev.path() / "ttyUSB3");   // stale
  fs::create_symlink(dev.path(), dev.path() / "ttyS9");            // a directory
  std::ofstream(dev.path() / "ttyS0") << "x";                      // not a link
  const auto at = [&dev](const char* name) { return (dev.path() / name).string(); };
  // mylink (not a serial name), the stale ttyUSB3, the ttyS9 link to a directory and the plain
  // file ttyS0 are excluded; the rest are sorted naturally.
  EXPECT_EQ(list_serial_links(dev.path()),
            (std::vector<std::string>{at("ttyACM0"), at("ttyUSB2"), at("ttyUSB10")}));
}

}  // namespace
}  // namespace quenvaro::ports
