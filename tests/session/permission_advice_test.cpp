// What an operator without access to a serial device is told: a group to
// join when one would do, never tty, else who owns the device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "link/serial_error.h"
#include "session/account_names.h"
#include "session/port_texts.h"

namespace quenvaro {
namespace {

// A file standing in for a device owned by `group`; empty when this user
// cannot give a file that group.
class DeviceFile {
 public:
  explicit DeviceFile(gid_t group) : path_("/tmp/quenvaro-device-XXXXXX") {
    const int fd = ::mkstemp(path_.data());
    if (fd >= 0 && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
      ::unlink(path_.c_str());
      path_.clear();
    }
    if (fd >= 0) ::close(fd);
  }
  ~DeviceFile() { ::unlink(path_.c_str()); }
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the operator reads for an open that the system refused with EACCES.
std::string permission_text(const std::string& path) {
  return session::failure_text(SerialError(std::error_code(EACCES, std::generic_category()), path));
}

TEST(PermissionAdvice, NamesASerialGroupToJoin) {
  const std::optional<gid_t> dialout = session::group_id("dialout");
  if (!dialout || session::in_group(*dialout)) GTEST_SKIP() << "no dialout group, or already in it";
  const DeviceFile device(*dialout);
  ASSERT_FALSE(device.path().empty());
  EXPECT_EQ(permission_text(device.path()),
            device.path() +
                ": 权限不足：请把当前用户加入 dialout 组 (sudo usermod -aG dialout "
                "$USER)，然后重新登录 (Permission denied)");
}

// Joining tty would let the user write into every user's terminal.
TEST(PermissionAdvice, NeverSuggestsTheTtyGroup) {
  const std::optional<gid_t> tty = session::group_id("tty");
  if (!tty) GTEST_SKIP() << "no tty group on this system";
  const DeviceFile device(*tty);
  if (device.path().empty()) GTEST_SKIP() << "cannot give a file to group tty here";
  const std::string text = permission_text(device.path());
  EXPECT_EQ(text.find("usermod"), std::string::npos) << text;
  EXPECT_EQ(text, device.path() + ": 权限不足：本用户无权访问此设备（属主 " +
                      session::user_name(::geteuid()) + "，属组 tty） (Permission denied)");
}

}  // namespace
}  // namespace quenvaro
