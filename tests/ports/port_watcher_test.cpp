#include "ports/port_watcher.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace quenvaro::ports {
namespace {

namespace fs = std::filesystem;

// Whether the watcher's descriptor becomes readable within a generous
// deadline and its notifications say the ports may have changed.
bool tells_of_a_change(PortWatcher& watcher) {
  pollfd p{watcher.fd(), POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1 && watcher.take_changes();
}

void make_file(const fs::path& path) { std::ofstream file(path); }

bool stays_quiet(PortWatcher& watcher) {
  pollfd p{watcher.fd(), POLLIN, 0};
  return ::poll(&p, 1, 200) == 0;
}

// A ports directory that appears only after the console started (the first
// simulator makes it) is watched from then on; one that goes is watched for.
TEST(PortWatcher, SeesEntriesOfADirectoryThatAppearsLater) {
  testing::TempDir runtime;
  const fs::path ports = runtime.path() / "quenvaro-ports";
  PortWatcher watcher({{ports}, false});
  ASSERT_GE(watcher.fd(), 0);
  make_file(runtime.path() / "unrelated");
  EXPECT_TRUE(stays_quiet(watcher) || !watcher.take_changes());

  fs::create_directory(ports);
  EXPECT_TRUE(tells_of_a_change(watcher));
  make_file(ports / "hand-sim-7");
  EXPECT_TRUE(tells_of_a_change(watcher));
  fs::remove(ports / "hand-sim-7");
  EXPECT_TRUE(tells_of_a_change(watcher));
  EXPECT_TRUE(stays_quiet(watcher));

  fs::remove(ports);
  EXPECT_TRUE(tells_of_a_change(watcher));
  while (!stays_quiet(watcher)) watcher.take_changes();
  fs::create_directory(ports);
  EXPECT_TRUE(tells_of_a_change(watcher));
}

}  // namespace
}  // namespace quenvaro::ports
