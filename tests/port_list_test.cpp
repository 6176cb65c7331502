#include "link/port_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/pty_pair.h"
#include "support/sim_process.h"

namespace quenvaro {
namespace {

namespace fs = std::filesystem;

TEST(PortList, NaturalOrder) {
  std::vector<std::string> names = {"/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB1",
                                    "/dev/ttyS10",   "/dev/ttyS9",   "/dev/ttyUSB02"};
  std::sort(names.begin(), names.end(), natural_less);
  EXPECT_EQ(names,
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS9", "/dev/ttyS10", "/dev/ttyUSB1",
                                      "/dev/ttyUSB02", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

using testing::TempDir;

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
  EXPECT_EQ(
      list_sysfs_ports(sys.path()),
      (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
  EXPECT_TRUE(list_sysfs_ports(sys.path() / "absent").empty());
}

TEST(PortList, PublishedPortsAreLivePseudoTerminalsInAPrivateDirectory) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  testing::PtyPair sim2;
  testing::PtyPair sim10;
  fs::create_symlink(sim10.slave_path(), dir.path() / "hand-sim-10");
  fs::create_symlink(sim2.slave_path(), dir.path() / "hand-sim-2");
  fs::create_symlink("/dev/null", dir.path() / "not-a-pty");
  fs::create_symlink("/dev/pts/999999", dir.path() / "stale");
  std::ofstream(dir.path() / "plain-file") << "x";

  const std::vector<std::string> expected = {(dir.path() / "hand-sim-2").string(),
                                             (dir.path() / "hand-sim-10").string()};
  EXPECT_EQ(list_published_ports(dir.path()), expected);

  ::chmod(dir.path().c_str(), 0777);  // anyone could plant a link: ignore it all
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
  EXPECT_EQ(list_serial_links(dev.path()),
            (std::vector<std::string>{at("ttyACM0"), at("ttyUSB2"), at("ttyUSB10")}));
}

TEST(PortList, PublishedDirectoryFollowsTheRuntimeDirectory) {
  // Changing the environment is the point here, and no other thread runs.
  // NOLINTBEGIN(concurrency-mt-unsafe)
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(published_ports_dir(), fs::path("/run/user/4242/quenvaro-ports"));
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(published_ports_dir(), fs::path("/tmp/quenvaro-ports-" + std::to_string(::geteuid())));
  if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  // NOLINTEND(concurrency-mt-unsafe)
}

}  // namespace
}  // namespace quenvaro
