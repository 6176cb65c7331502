/*
 * Tests where ports_dir puts the console's ports directory: inside $XDG_RUNTIME_DIR only when that
 * names an existing, private directory of this user that is not a symlink, and otherwise in /tmp
 * under a name that ends in the effective uid. The fixture saves the variable and puts it back
 * afterwards, so each test may set or unset it freely. why_not_private gives the reason text for a
 * directory that fails the check.
 */
#include "ports/ports_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace quenvaro::ports {
namespace {

namespace fs = std::filesystem;

// Changing the environment is the point here, and no other thread runs.
// NOLINTBEGIN(concurrency-mt-unsafe)
class PortsDir : public ::testing::Test {
 protected:
  PortsDir() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
  }
  // Restores the saved value, or unsets the variable if it was unset before the test.
  ~PortsDir() override { set_runtime(old_ ? old_->c_str() : nullptr); }
  static void set_runtime(const char* dir) {
    dir ? ::setenv("XDG_RUNTIME_DIR", dir, 1) : ::unsetenv("XDG_RUNTIME_DIR");
  }

  std::optional<std::string> old_;
  testing::TempDir runtime_;
  // The path expected whenever the runtime directory is refused.
  const fs::path fallback_ = "/tmp/quenvaro-ports-" + std::to_string(::geteuid());
};
// NOLINTEND(concurrency-mt-unsafe)

TEST_F(PortsDir, IsInsideAPrivateRuntimeDirectory) {
  ::chmod(runtime_.path().c_str(), 0700);
  set_runtime(runtime_.path().c_str());
  EXPECT_EQ(ports_dir(), runtime_.path() / "quenvaro-ports");
}

// Whoever may write to the runtime directory could replace the ports directory in it.
TEST_F(PortsDir, FallsBackWhenTheRuntimeDirectoryIsNotPrivate) {
  // Any write bit for group or others is enough to refuse it; 0703 gives write to others only.
  for (const mode_t mode : {0777U, 0770U, 0703U}) {
    ::chmod(runtime_.path().c_str(), mode);
    set_runtime(runtime_.path().c_str());
    EXPECT_EQ(ports_dir(), fallback_) << std::oct << mode;
  }
  ::chmod(runtime_.path().c_str(), 0700);
  const fs::path linked = runtime_.path() / "linked";
  fs::create_directory_symlink(runtime_.path(), linked);
  // Unset, empty, relative, missing and symlinked values all fall back.
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/dir",
                              "/nonexistent/quenvaro", linked.c_str()}) {
    set_runtime(runtime);
    EXPECT_EQ(ports_dir(), fallback_) << (runtime ? runtime : "unset");
  }
}

TEST_F(PortsDir, FallsBackFromAnotherUsersRuntimeDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  ::chmod(runtime_.path().c_str(), 0700);
  // Gives the directory to another uid; mode 0700 is not enough when someone else owns it.
  ASSERT_EQ(::chown(runtime_.path().c_str(), 65534, 65534), 0);
  set_runtime(runtime_.path().c_str());
  EXPECT_EQ(ports_dir(), fallback_);
}

TEST(WhyNotPrivate, NamesWhatIsWrong) {
  testing::TempDir root;
  ::chmod(root.path().c_str(), 0700);
  EXPECT_EQ(why_not_private(root.path()), std::nullopt);
  ::chmod(root.path().c_str(), 0720);
  EXPECT_EQ(why_not_private(root.path()),
            "it is writable by group or others (chmod 700 it or remove it)");
  // For a path that cannot be examined, the reason is the system's error text.
  EXPECT_EQ(why_not_private(root.path() / "missing"), "No such file or directory");
}

}  // namespace
}  // namespace quenvaro::ports
