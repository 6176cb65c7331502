/*
 * Gathers an inotify descriptor and a udev monitor under one epoll descriptor, so that a caller
 * waits on a single fd. The constructor sets up each source on its own and skips any that fails.
 * take_changes drains both and reports whether anything relevant arrived. Each wanted directory
 * carries either a watch on itself or, while it is missing, a watch on its parent. watch()
 * switches between the two, and take_inotify calls it again when a directory appears or goes.
 */
#include "ports/port_watcher.h"

#include <libudev.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "ports/ports_dir.h"

namespace quenvaro::ports {

namespace {

constexpr std::uint32_t ENTRY_EVENTS =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

void add_to_epoll(int epoll, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  // The fd is recorded but never consulted: take_changes drains both sources whichever one woke
  // the caller.
  event.data.fd = fd;
  ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

PortWatcher::PortWatcher(const Sources& sources) : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  // Without epoll, fd() stays -1 and neither source is set up, so take_changes always returns
  // false.
  if (epoll_ < 0) return;
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ >= 0) {
    add_to_epoll(epoll_, inotify_);
    for (const std::filesystem::path& dir : sources.dirs) wanted_.push_back({dir});
    for (Wanted& wanted : wanted_) watch(wanted);
  }
  if (!sources.udev) return;
  udev_ = ::udev_new();
  if (udev_ != nullptr) monitor_ = ::udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_ == nullptr ||
      ::udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
      ::udev_monitor_enable_receiving(monitor_) < 0) {
    // udev_monitor_unref returns null here, so take_udev later sees no monitor; udev_ is kept and
    // released in the destructor.
    if (monitor_ != nullptr) monitor_ = ::udev_monitor_unref(monitor_);
    return;
  }
  add_to_epoll(epoll_, ::udev_monitor_get_fd(monitor_));
}

PortWatcher::~PortWatcher() {
  // The monitor is released before the udev context it was created from.
  if (monitor_ != nullptr) ::udev_monitor_unref(monitor_);
  if (udev_ != nullptr) ::udev_unref(udev_);
  if (inotify_ >= 0) ::close(inotify_);
  if (epoll_ >= 0) ::close(epoll_);
}

void PortWatcher::watch(Wanted& wanted) {
  // IN_ONLYDIR makes the watch fail when the path is not a directory, so a file of that name
  // counts as missing.
  wanted.watch = ::inotify_add_watch(inotify_, wanted.dir.c_str(), ENTRY_EVENTS | IN_ONLYDIR);
  if (wanted.watch >= 0) {
    if (wanted.parent_watch >= 0) ::inotify_rm_watch(inotify_, wanted.parent_watch);
    wanted.parent_watch = -1;
    return;
  }
  if (wanted.parent_watch < 0) {
    // Only creations and moves into the parent are watched; take_inotify then checks whether the
    // new entry carries the wanted name.
    wanted.parent_watch = ::inotify_add_watch(inotify_, wanted.dir.parent_path().c_str(),
                                              IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
  }
}

bool PortWatcher::take_changes() {
  const bool from_inotify = take_inotify();
  const bool from_udev = take_udev();
  return from_inotify || from_udev;
}

bool PortWatcher::take_inotify() {
  if (inotify_ < 0) return false;
  bool changed = false;
  // 4096 bytes hold at least one event with the longest name, so a read never fails for a buffer
  // that is too small.
  alignas(inotify_event) std::array<char, 4096> buffer{};
  // The descriptor is non-blocking, so the loop ends when read reports nothing left.
  for (ssize_t n; (n = ::read(inotify_, buffer.data(), buffer.size())) > 0;) {
    for (ssize_t at = 0; at < n;) {
      inotify_event event{};
      // memcpy copies the fixed header out of the char buffer; the name follows it, and len
      // includes its padding.
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      for (Wanted& wanted : wanted_) {
        if (event.wd == wanted.watch) {
          changed = true;
          // The directory itself went: watch for it from its parent again.
          if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
            wanted.watch = -1;
            watch(wanted);
          }
        } else if (event.wd == wanted.parent_watch && event.len > 0 &&
                   wanted.dir.filename() == name) {
          changed = true;
          watch(wanted);
        }
      }
    }
  }
  return changed;
}

bool PortWatcher::take_udev() {
  if (monitor_ == nullptr) return false;
  bool changed = false;
  while (udev_device* device = ::udev_monitor_receive_device(monitor_)) {
    const char* action = ::udev_device_get_action(device);
    // Other actions, such as a tty device's "change", are not counted.
    if (action != nullptr &&
        (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) {
      changed = true;
    }
    ::udev_device_unref(device);
  }
  return changed;
}

PortWatcher::Sources system_port_sources() { return {{"/dev", ports_dir()}, true}; }

std::unique_ptr<PortWatcher> watch_system_ports() {
  return std::make_unique<PortWatcher>(system_port_sources());
}

}  // namespace quenvaro::ports
