// Who else has a device open, so that a connect can name the program that
// holds the port instead of taking the line from under it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quenvaro::ports {

struct DeviceHolder {
  pid_t pid = 0;
  std::string program;  // /proc/<pid>/comm
};

// The processes other than this one with a descriptor on the character
// device `rdev`, as far as `proc` lets this user look (other users'
// descriptors are hidden unless we are root). For a pseudo-terminal slave
// the process holding its master is left out: that is the board's own side
// (a simulator, socat), which may keep the slave open too.
std::vector<DeviceHolder> device_holders(dev_t rdev, const std::filesystem::path& proc = "/proc");

}  // namespace quenvaro::ports
