/*
 * Tests the port-listing helpers on trees built in temporary directories: the natural sort order,
 * the sysfs tty listing, the listing of published boards and the listing of serial-named links.
 * Each listing test makes its own TempDir, so the results depend only on what the test puts there.
 * PtyPair supplies live pseudo-terminal slaves as link targets, so a working character device can
 * be told apart from a stale path or a plain file. Every listing comes back as full paths in
 * natural order.
 */
#include "link/port_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace quenvaro {
namespace {

namespace fs = std::filesystem;

// Runs of digits compare as numbers: ttyS9 sorts before ttyS10 and ttyUSB2 before ttyUSB10, the
// reverse of plain string order.
TEST(PortList, NaturalOrder) {
  std::vector<std::string> names = {"/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB1",
                                    "/dev/ttyS10",   "/dev/ttyS9",   "/dev/ttyUSB02"};
  std::sort(names.begin(), names.end(), natural_less);
  // A leading zero sorts as a fraction, as `ls -v` has it.
  EXPECT_EQ(names,
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS9", "/dev/ttyS10", "/dev/ttyUSB02",
                                      "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

using testing::TempDir;

// Makes root/name as a tty entry; the "device" symlink (aimed at "/" only so that it resolves to a
// directory) marks a tty with hardware behind it, and the optional "type" file holds the UART type
// text.
void make_tty_entry(const fs::path& root, const std::string& name, bool has_device,
                    const char* uart_type = nullptr) {
  fs::create_directories(root / name);
  if (has_device) fs::create_directory_symlink("/", root / name / "device");
  if (uart_type) std::ofstream(root / name / "type") << uart_type << "\n";
}

TEST(PortList, SysfsListsRealDevicesOnly) {
  TempDir sys;
  make_tty_entry(sys.path(), "ttyUSB10", true);
  make_tty_entry(sys.path(), "ttyUSB2", true);
  make_tty_entry(sys.path(), "ttyACM0", true);
  make_tty_entry(sys.path(), "ttyS0", true, "4");  // a real 16550A
  make_tty_entry(sys.path(), "ttyS1", true, "0");  // placeholder, no UART behind it
  make_tty_entry(sys.path(), "tty0", false);       // virtual console
  make_tty_entry(sys.path(), "ptmx", false);
  // Entries with no device link (tty0, ptmx) and ttyS1, whose UART type is "0", are dropped; the
  // rest come back as /dev paths in natural order.
  EXPECT_EQ(
      list_sysfs_ports(sys.path()),
      (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
  // A root that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(list_sysfs_ports(sys.path() / "absent").empty());
}

TEST(PortList, PublishedPortsAreBoardsInAPrivateDirectory) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  testing::PtyPair rig2;  // boards this process plays, named for its pid
  testing::PtyPair rig10;
  const std::string pid = std::to_string(::getpid());
  // The links are made in the reverse of the expected order, so sorting is checked too; the links
  // to /dev/null and to a pty number with no device behind it, and the plain file, are all left
  // out.
  fs::create_symlink(rig10.slave_path(), dir.path() / ("rig10-" + pid));
  fs::create_symlink(rig2.slave_path(), dir.path() / ("rig2-" + pid));
  fs::create_symlink("/dev/null", dir.path() / ("not-a-pty-" + pid));
  fs::create_symlink("/dev/pts/999999", dir.path() / ("stale-" + pid));
  std::ofstream(dir.path() / "plain-file") << "x";

  const std::vector<std::string> expected = {(dir.path() / ("rig2-" + pid)).string(),
                                             (dir.path() / ("rig10-" + pid)).string()};
  EXPECT_EQ(list_published_ports(dir.path()), expected);

  ::chmod(dir.path().c_str(), 0777);  // anyone could plant a link: ignore it all
  // Once the directory is writable by others (0777) or by its group (0720), nothing is listed at
  // all, not even the two valid boards.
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
  // Kept are only links that have a serial name and resolve to a character device: mylink, the
  // stale ttyUSB3, the ttyS9 link to a directory and the plain file ttyS0 are all dropped.
  EXPECT_EQ(list_serial_links(dev.path()),
            (std::vector<std::string>{at("ttyACM0"), at("ttyUSB2"), at("ttyUSB10")}));
}

}  // namespace
}  // namespace quenvaro
