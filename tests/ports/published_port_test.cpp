/*
 * Tests PublishedPort, which puts a symlink named after a base name and this process's pid into a
 * ports directory that it creates private, together with the helpers around such links.
 * publisher_of reads the pid back from a link name, remove_dead_links clears the links of
 * processes that are gone, and published_bridge_url reads the optional ".about" file beside a
 * link. Destroying the object removes its link and its .about file but keeps the directory. Each
 * test works under its own temporary root.
 */
#include "ports/published_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace quenvaro::ports {
namespace {

namespace fs = std::filesystem;

class PublishedPortTest : public ::testing::Test {
 protected:
  testing::TempDir root_dir_;
  // Binds to root_dir_'s path; root_dir_ is declared first, so it exists before this reference is
  // bound.
  const fs::path& root_ = root_dir_.path();
};

TEST_F(PublishedPortTest, CreatesAPrivateDirAndRemovesTheLink) {
  const fs::path dir = root_ / "ports";
  fs::path link;
  {
    // dir does not exist yet; the constructor creates it with owner-only permissions.
    PublishedPort port(dir, "hand-sim", "/dev/pts/99");
    link = port.path();
    EXPECT_EQ(link, dir / ("hand-sim-" + std::to_string(::getpid())));
    EXPECT_EQ(fs::read_symlink(link), "/dev/pts/99");
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  // Leaving the scope destroyed the port, which removed the link and kept the directory.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(PublishedPortTest, ReplacesAnOldLinkOfTheSameName) {
  const fs::path dir = root_ / "ports";
  { PublishedPort first(dir, "hand-sim", "/dev/pts/98"); }
  // A link is planted under the exact name the next port will use; publishing must replace it
  // rather than fail.
  fs::create_symlink("/dev/pts/98", dir / ("hand-sim-" + std::to_string(::getpid())));
  PublishedPort port(dir, "hand-sim", "/dev/pts/99");
  EXPECT_EQ(fs::read_symlink(port.path()), "/dev/pts/99");
}

// Each of these would let someone else plant links the console trusts.
TEST_F(PublishedPortTest, RefusesADirOthersControl) {
  const fs::path group_writable = root_ / "group";
  fs::create_directory(group_writable);
  ::chmod(group_writable.c_str(), 0770);
  const fs::path world_writable = root_ / "world";
  fs::create_directory(world_writable);
  ::chmod(world_writable.c_str(), 0703);
  const fs::path plain_file = root_ / "file";
  std::ofstream(plain_file) << "x";
  const fs::path linked = root_ / "linked";
  fs::create_directory_symlink(root_, linked);

  // Each of the four throws runtime_error, and nothing is left inside the two real directories
  // afterwards.
  for (const fs::path& dir : {group_writable, world_writable, plain_file, linked}) {
    EXPECT_THROW(PublishedPort(dir, "hand-sim", "/dev/pts/99"), std::runtime_error) << dir;
  }
  EXPECT_TRUE(fs::is_empty(group_writable));
  EXPECT_TRUE(fs::is_empty(world_writable));
}

TEST_F(PublishedPortTest, RefusesADirOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  const fs::path dir = root_ / "theirs";
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0700);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  // Mode 0700 does not help when another uid owns the directory.
  EXPECT_THROW(PublishedPort(dir, "hand-sim", "/dev/pts/99"), std::runtime_error);
}

TEST(PublisherOf, IsThePidThatEndsTheName) {
  EXPECT_EQ(publisher_of("hand-sim-4242"), 4242);
  EXPECT_EQ(publisher_of("rig-7"), 7);
  // Refused: no dash, nothing after the dash, pid 0, trailing junk, a sign, and a bare number with
  // no name before it.
  for (const char* name : {"hand-sim", "hand-sim-", "hand-sim-0", "hand-sim-12x", "x-+5", "42"}) {
    EXPECT_EQ(publisher_of(name), std::nullopt) << name;
  }
}

TEST_F(PublishedPortTest, DeadBoardsLinksAreRemovedAndNothingElse) {
  const fs::path dir = root_ / "ports";
  prepare_ports_dir(dir);
  // dead_pid gives a pid that no running process has.
  const std::string dead = "hand-sim-" + std::to_string(testing::dead_pid());
  const std::string live = "rig-" + std::to_string(::getpid());
  fs::create_symlink("/dev/pts/98", dir / dead);
  fs::create_symlink("/dev/pts/99", dir / live);
  fs::create_symlink("/dev/pts/97", dir / "no-pid");
  std::ofstream(dir / ("file-" + std::to_string(testing::dead_pid()))) << "x";
  std::ofstream(dir / (dead + ".about")) << "bridge socket://a:1\n";
  std::ofstream(dir / (live + ".about")) << "bridge socket://b:2\n";
  // Only the dead pid's link and its .about file go; the live link and its .about, the no-pid link
  // and the plain file stay, four entries in all.
  remove_dead_links(dir);
  EXPECT_FALSE(fs::is_symlink(dir / dead));
  EXPECT_FALSE(fs::exists(dir / (dead + ".about")));
  EXPECT_TRUE(fs::is_symlink(dir / live));
  EXPECT_TRUE(fs::exists(dir / (live + ".about")));
  EXPECT_TRUE(fs::is_symlink(dir / "no-pid"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

// A bridge says where it leads, beside its link and for as long as it; a
// simulated board says nothing, not even what an old process of our pid said.
TEST_F(PublishedPortTest, ABridgeSaysWhereItLeads) {
  const fs::path dir = root_ / "ports";
  {
    // The fourth argument is the bridge URL, written to the .about file beside the link.
    const PublishedPort bridge(dir, "robot", "/dev/pts/99", "rfc2217://robot:4001");
    EXPECT_EQ(published_bridge_url(bridge.path()), "rfc2217://robot:4001");
  }
  // The .about file went away along with the link.
  EXPECT_TRUE(fs::is_empty(dir));
  std::ofstream(dir / ("robot-" + std::to_string(::getpid()) + ".about"))
      << "bridge socket://a:1\n";
  // Published without a URL, the board makes a leftover .about file under its own name read as no
  // bridge.
  const PublishedPort board(dir, "robot", "/dev/pts/99");
  EXPECT_EQ(published_bridge_url(board.path()), "");
}

// Only a plain file saying "bridge <url>" on its first line is read.
TEST_F(PublishedPortTest, WhatIsNoBridgesWordIsNotRead) {
  const fs::path link = root_ / "robot-7";
  const fs::path about = root_ / "robot-7.about";
  // Each text is rejected: an empty URL, a word other than "bridge", a line with no newline after
  // it, and a URL of about 600 bytes.
  for (const std::string& text :
       {std::string("bridge \n"), std::string("simulator socket://a:1\n"),
        std::string("bridge socket://a:1"), "bridge socket://" + std::string(600, 'a') + ":1\n"}) {
    std::ofstream(about) << text;
    EXPECT_EQ(published_bridge_url(link), "") << text;
  }
  fs::remove(about);
  ASSERT_EQ(::mkfifo(about.c_str(), 0600), 0);  // would block a plain open
  EXPECT_EQ(published_bridge_url(link), "");
  fs::remove(about);
  std::ofstream(root_ / "elsewhere") << "bridge socket://a:1\n";
  // A .about that is a symlink is not followed, even to a valid file.
  fs::create_symlink(root_ / "elsewhere", about);
  EXPECT_EQ(published_bridge_url(link), "");
}

}  // namespace
}  // namespace quenvaro::ports
