// The one child-process helper every process test stands on.
#include "support/subprocess.h"

#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, declared here
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/eventually.h"
#include "support/temp_dir.h"

namespace quenvaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A full path, since Subprocess does not search PATH.
const std::string SH = "/bin/sh";

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gone, or a zombie nobody has reaped yet: either way no longer running.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string word;
  // Reads the first three fields (pid, name, state); the loop has no body.
  for (int i = 0; i < 3 && stat >> word; ++i) {
  }
  // A missing file or a failed read leaves the stream failed, and it counts as ended; "Z" is a
  // zombie's state.
  return !stat || word == "Z";
}

TEST(Subprocess, RunsItsArgvInItsEnvironmentAndDirectory) {
  const TempDir dir;
  // NOLINTBEGIN(concurrency-mt-unsafe): this test runs no other thread
  ::setenv("QV_REPLACED", "old", 1);
  ::setenv("QV_GONE", "here", 1);
  // NOLINTEND(concurrency-mt-unsafe)
  SpawnOptions options;
  // Overrides the value set above.
  options.env = {"QV_REPLACED=new"};
  options.unset = {"QV_GONE"};
  options.cwd = dir.path();
  options.out = Stream::pipe();
  // "sh" becomes $0 and "two words" stays one argument, $1. ${QV_GONE-unset} prints "unset" only
  // when the variable is absent.
  Subprocess child(
      {SH, "-c", R"(printf '%s|%s|%s|%s' "$1" "$QV_REPLACED" "${QV_GONE-unset}" "$PWD")", "sh",
       "two words"},
      options);
  // Canonical, because the shell reports its working directory with symbolic links resolved.
  EXPECT_EQ(read_until_closed(child.out_fd()),
            "two words|new|unset|" + fs::canonical(dir.path()).string());
  const std::optional<Ended> done = child.wait(10s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->exit_code, 0);
  ::unsetenv("QV_REPLACED");  // NOLINT(concurrency-mt-unsafe): as above
  ::unsetenv("QV_GONE");      // NOLINT(concurrency-mt-unsafe)
}

TEST(Subprocess, PipesFilesAndNullForTheStandardStreams) {
  const TempDir dir;
  {
    SpawnOptions options{.in = Stream::pipe(), .out = Stream::pipe(), .err = Stream::pipe()};
    Subprocess child({SH, "-c", "cat; echo said >&2; exit 3"}, options);
    ASSERT_EQ(::write(child.in_fd(), "hello", 5), 5);
    // Gives cat its end of file; without it cat never exits and the read below times out.
    child.close_in();
    EXPECT_EQ(read_until_closed(child.out_fd()), "hello");
    // Stderr is read only after stdout has closed; its few bytes fit in the pipe meanwhile, so the
    // child does not block.
    EXPECT_EQ(read_until_closed(child.err_fd()), "said\n");
    // value() throws if the wait timed out.
    EXPECT_EQ(child.wait(10s).value().exit_code, 3);
  }
  std::ofstream(dir.path() / "in") << "from a file";
  SpawnOptions options{.in = Stream::to_file(dir.path() / "in"),
                       .out = Stream::to_file(dir.path() / "out"),
                       .err = Stream::null()};
  Subprocess child({SH, "-c", "cat; echo lost >&2"}, options);
  // The child has been reaped, so its output file is complete.
  EXPECT_EQ(child.wait(10s).value().exit_code, 0);
  EXPECT_EQ(file_text(dir.path() / "out"), "from a file");
}

TEST(Subprocess, WaitsUntilItsDeadlineAndReportsTheSignalThatEndedIt) {
  Subprocess child({"/bin/sleep", "100"});
  // A short wait gives nothing and leaves the child unreaped.
  EXPECT_FALSE(child.wait(50ms));
  EXPECT_FALSE(child.reaped());
  EXPECT_TRUE(child.signal(SIGTERM));
  const std::optional<Ended> done = child.wait(10s);
  ASSERT_TRUE(done);
  // A child ended by a signal has no exit code.
  EXPECT_FALSE(done->exit_code);
  EXPECT_EQ(done->signal, SIGTERM);
  // Reaped, its number may be another process's by now.
  EXPECT_FALSE(child.signal(SIGTERM));
  // The pid stays readable after reaping.
  EXPECT_GT(child.pid(), 0);
}

TEST(Subprocess, DestructionKillsItsWholeProcessGroup) {
  pid_t grandchild = 0;
  {
    // The shell prints its background sleep's pid and waits for it; both are in the child's group.
    Subprocess child({SH, "-c", "sleep 100 & echo $!; wait"}, {.out = Stream::pipe()});
    std::string line;
    // One byte at a time up to the newline, so nothing after the line is consumed.
    for (char c = 0; ::read(child.out_fd(), &c, 1) == 1 && c != '\n';) line += c;
    grandchild = std::stoi(line);
    EXPECT_EQ(::getpgid(child.pid()), child.pid());
    EXPECT_EQ(::getpgid(grandchild), child.pid());
  }
  // The grandchild got the group's SIGKILL. ended() also accepts a zombie that has not been reaped
  // yet.
  EXPECT_TRUE(eventually([&] { return ended(grandchild); }, 10s));
}

// Signalling pid 0 or -1 would reach this test's own group or every process
// it may signal: a moved-from one must do neither (this test would die).
TEST(Subprocess, OneMovedFromSignalsNothing) {
  Subprocess first({"/bin/sleep", "100"});
  Subprocess second(std::move(first));
  // The moved-from one holds pid 0, so each call here must be a no-op.
  EXPECT_FALSE(first.signal(SIGKILL));        // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(first.signal_group(SIGKILL));  // NOLINT(bugprone-use-after-move)
  first.kill();                               // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(first.wait(0ms));              // NOLINT(bugprone-use-after-move)
  // `second` owns the running sleep, and its destructor kills it at the end of the test.
  EXPECT_FALSE(second.wait(50ms));            // still running
}

TEST(Subprocess, AProgramThatCannotStartIsNamed) {
  try {
    // posix_spawn fails, and the constructor throws with the program's path in its message.
    const Subprocess child({"/nonexistent/program"});
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/program"), std::string::npos) << e.what();
  }
}

TEST(Subprocess, AForkRunsItsBodyWithTheStreamsGiven) {
  Subprocess child = Subprocess::fork(
      [] {
        // write is async-signal-safe, as a fork's body needs. The body returns 4 only if all 11
        // bytes went out.
        const ssize_t n = ::write(STDOUT_FILENO, "in the fork", 11);
        return n == 11 ? 4 : 1;
      },
      {.out = Stream::pipe()});
  // Both parent and child call setpgid, so the group exists by the time fork returns.
  EXPECT_EQ(::getpgid(child.pid()), child.pid());
  EXPECT_EQ(read_until_closed(child.out_fd()), "in the fork");
  EXPECT_EQ(child.wait(10s).value().exit_code, 4);
}

}  // namespace
}  // namespace quenvaro::testing
