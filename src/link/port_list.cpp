/*
 * Lists serial ports from three sources: sysfs tty entries with a device behind them, serial-named
 * symlinks in /dev, and boards published in the ports directory. Each source is sorted in natural
 * order. list_ports joins them in that order and drops names an earlier source already gave.
 * Unreadable directories just yield fewer ports.
 */
#include "link/port_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include "ports/board_check.h"
#include "ports/ports_dir.h"

namespace quenvaro {

namespace fs = std::filesystem;

namespace {

// An 8250 driver creates ttyS placeholders for UARTs that may not exist; the
// type is 0 (unknown) when nothing answered the probe.
bool is_placeholder_uart(const fs::path& entry) {
  std::ifstream type_file(entry / "type");
  int type = -1;
  // A missing or unreadable type file fails the extraction and gives false, so the entry is kept
  // as a real port.
  return type_file >> type && type == 0;
}

bool has_serial_name(const std::string& name) {
  static constexpr std::array<std::string_view, 8> prefixes = {
      "ttyS", "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "rfcomm", "ttyAP", "ttyGS"};
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&name](std::string_view prefix) { return name.starts_with(prefix); });
}

bool leads_to_char_device(const fs::path& link) {
  std::error_code ec;
  // symlink_status looks at the link itself, so plain device nodes in /dev are skipped here. They
  // would already come from sysfs.
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
  struct stat st {};
  return ::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode);  // follows the link
}

void sort_natural(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), natural_less);
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) {
  // strverscmp is a GNU extension from <cstring>. Only a negative result counts as less, which
  // keeps this a strict ordering for std::sort.
  return ::strverscmp(a.c_str(), b.c_str()) < 0;
}

std::vector<std::string> list_sysfs_ports(const fs::path& sys_class_tty) {
  std::vector<std::string> ports;
  std::error_code ec;
  // With an error_code, a directory that cannot be opened gives an empty loop instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(sys_class_tty, ec)) {
    const fs::path& path = entry.path();
    // Virtual consoles and pseudo-terminals have no device behind them.
    if (!fs::exists(path / "device", ec)) continue;
    const std::string name = path.filename().string();
    // The placeholder check runs only for ttyS names, because only the 8250 driver makes such
    // entries.
    if (name.starts_with("ttyS") && is_placeholder_uart(path)) continue;
    ports.push_back("/dev/" + name);
  }
  sort_natural(ports);
  return ports;
}

std::vector<std::string> list_published_ports(const fs::path& dir) {
  std::vector<std::string> ports = ports::list_boards(dir);
  sort_natural(ports);
  return ports;
}

std::vector<std::string> list_serial_links(const fs::path& dev_dir) {
  std::vector<std::string> ports;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dev_dir, ec)) {
    const fs::path& path = entry.path();
    if (has_serial_name(path.filename().string()) && leads_to_char_device(path)) {
      ports.push_back(path.string());
    }
  }
  sort_natural(ports);
  return ports;
}

std::vector<std::string> list_ports() {
  // The sysfs group comes first and keeps its sorted order. Links and published ports are then
  // appended in their own sorted order, without sorting the whole list again.
  std::vector<std::string> ports = list_sysfs_ports("/sys/class/tty");
  for (const std::vector<std::string>& more :
       {list_serial_links("/dev"), list_published_ports(ports::ports_dir())}) {
    for (const std::string& port : more) {
      // A link may carry the name of a device sysfs already reported.
      if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    }
  }
  return ports;
}

}  // namespace quenvaro
