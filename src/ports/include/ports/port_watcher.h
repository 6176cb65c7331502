// Tells when the serial ports present may have changed, so that a list of
// them can follow the hardware without polling: a device of the tty
// subsystem added or removed (udev, reported after its rules ran, so the
// device's links exist by then), or an entry created, removed or renamed in
// a watched directory (inotify: serial-named links in /dev, the published
// boards' directory). Plain C++; the caller waits on fd() in its own loop.
//
// Threads: one thread uses a watcher. Nothing blocks.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace quenvaro::ports {

class PortWatcher {
 public:
  struct Sources {
    // A directory that does not exist yet is watched for from its parent
    // and from the moment it appears.
    std::vector<std::filesystem::path> dirs;
    bool udev = true;
  };
  // Watches what it can of `sources`; a source the system refuses (no udev
  // in a container, say) is left out without a word.
  explicit PortWatcher(const Sources& sources);
  ~PortWatcher();
  PortWatcher(const PortWatcher&) = delete;
  PortWatcher& operator=(const PortWatcher&) = delete;

  // Readable (poll, epoll, a QSocketNotifier) while notifications wait; -1
  // when nothing could be watched.
  int fd() const { return epoll_; }
  // Reads every waiting notification; true when one of them may change the
  // list of ports.
  bool take_changes();

 private:
  struct Wanted {
    std::filesystem::path dir;
    int watch = -1;         // on dir itself
    int parent_watch = -1;  // on its parent, while dir is missing
  };
  void watch(Wanted& wanted);
  bool take_inotify();
  bool take_udev();

  int epoll_ = -1;
  int inotify_ = -1;
  std::vector<Wanted> wanted_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

// /dev and this user's ports directory, and udev.
PortWatcher::Sources system_port_sources();
std::unique_ptr<PortWatcher> watch_system_ports();

}  // namespace quenvaro::ports
