#include "support/system_tree.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <stdexcept>

namespace quenvaro::testing {

namespace fs = std::filesystem;

namespace {
// Parent directories are made first. Failures to open or write the file are not reported.
void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The "major:minor" line of a sysfs dev file, for example "4:64\n".
std::string dev_text(dev_t rdev) {
  return std::to_string(::major(rdev)) + ":" + std::to_string(::minor(rdev)) + "\n";
}
}  // namespace

// root_ is declared before roots_ and so is constructed first, which makes root_.path() valid
// here.
SystemTree::SystemTree()
    : roots_{root_.path() / "sys", root_.path() / "proc", root_.path() / "dev"} {
  fs::create_directories(roots_.sys / "class/tty");
  fs::create_directories(roots_.proc);
  fs::create_directories(roots_.dev);
}

fs::path SystemTree::add_tty(const std::string& name, dev_t rdev, const std::string& device,
                             const char* uart_type) {
  fs::path entry = roots_.sys / "class/tty" / name;
  write_file(entry / "dev", dev_text(rdev));
  if (!device.empty()) {
    fs::create_directories(roots_.sys / device);
    // An absolute link to a directory inside the tree.
    fs::create_directory_symlink(roots_.sys / device, entry / "device");
  }
  // Without uart_type no type file is written.
  if (uart_type != nullptr) write_file(entry / "type", std::string(uart_type) + "\n");
  return entry;
}

fs::path SystemTree::add_usb_device(const std::string& dir, const std::string& manufacturer,
                                    const std::string& product, const std::string& serial) {
  fs::path usb = roots_.sys / dir;
  write_file(usb / "idVendor", "0403\n");
  write_file(usb / "manufacturer", manufacturer + "\n");
  write_file(usb / "product", product + "\n");
  write_file(usb / "serial", serial + "\n");
  return usb;
}

void SystemTree::set_console(const std::string& name, dev_t rdev) {
  write_file(roots_.sys / "class/tty/console/active", name + "\n");
  // Also writes the named entry's dev file, creating the entry even without add_tty.
  write_file(roots_.sys / "class/tty" / name / "dev", dev_text(rdev));
}

void SystemTree::add_session(pid_t pid, dev_t tty) {
  // tty_nr in the kernel's old encoding: minor's low byte, major, minor's rest.
  const unsigned long maj = ::major(tty);
  const unsigned long min = ::minor(tty);
  // For example major 4 and minor 300 (0x12c): 44 from the low byte, 1024 from the major, 1048576
  // from the rest, 1049644 in all.
  const unsigned long tty_nr = (min & 0xff) | (maj << 8) | ((min & ~0xffUL) << 12);
  // After the name, which has a space and parentheses inside, come the state, parent 1, then group
  // and session both equal to pid, then tty_nr.
  write_file(roots_.proc / std::to_string(pid) / "stat",
             std::to_string(pid) + " (a (shell)) S 1 " + std::to_string(pid) + " " +
                 std::to_string(pid) + " " + std::to_string(tty_nr) + " 0 0\n");
}

void SystemTree::add_holder(pid_t pid, const std::string& program, const std::string& device) {
  const fs::path process = roots_.proc / std::to_string(pid);
  write_file(process / "comm", program + "\n");
  fs::create_directories(process / "fd");
  // The link points at `device` as given. create_symlink throws if fd/3 already exists, so each
  // pid takes one holder.
  fs::create_symlink(device, process / "fd/3");
}

dev_t device_number(const std::string& path) {
  struct stat st {};
  // Only a failed stat throws; the result is st_rdev of the file the path leads to.
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
  return st.st_rdev;
}

}  // namespace quenvaro::testing
