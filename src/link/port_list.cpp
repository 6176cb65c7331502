#include "link/port_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace quenvaro {

namespace fs = std::filesystem;

namespace {

// An 8250 driver creates ttyS placeholders for UARTs that may not exist; the
// type is 0 (unknown) when nothing answered the probe.
bool is_placeholder_uart(const fs::path& entry) {
  std::ifstream type_file(entry / "type");
  int type = -1;
  return type_file >> type && type == 0;
}

bool is_private_dir(const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool has_serial_name(const std::string& name) {
  static constexpr std::array<std::string_view, 8> prefixes = {
      "ttyS", "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "rfcomm", "ttyAP", "ttyGS"};
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&name](std::string_view prefix) { return name.starts_with(prefix); });
}

bool leads_to_char_device(const fs::path& link) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
  struct stat st {};
  return ::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode);  // follows the link
}

bool points_to_live_pty(const fs::path& link) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
  const fs::path target = fs::canonical(link, ec);  // fails for stale links
  if (ec || target.parent_path() != "/dev/pts") return false;
  struct stat st {};
  return ::stat(target.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

void sort_natural(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), natural_less);
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  const auto is_digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const std::size_t a_end = a.find_first_not_of("0123456789", i);
      const std::size_t b_end = b.find_first_not_of("0123456789", j);
      std::string_view da = std::string_view(a).substr(i, a_end - i);
      std::string_view db = std::string_view(b).substr(j, b_end - j);
      da.remove_prefix(std::min(da.find_first_not_of('0'), da.size()));
      db.remove_prefix(std::min(db.find_first_not_of('0'), db.size()));
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = a_end == std::string::npos ? a.size() : a_end;
      j = b_end == std::string::npos ? b.size() : b_end;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  return a < b;  // equal up to leading zeros: keep the order total
}

std::vector<std::string> list_sysfs_ports(const fs::path& sys_class_tty) {
  std::vector<std::string> ports;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(sys_class_tty, ec)) {
    const fs::path& path = entry.path();
    // Virtual consoles and pseudo-terminals have no device behind them.
    if (!fs::exists(path / "device", ec)) continue;
    const std::string name = path.filename().string();
    if (name.starts_with("ttyS") && is_placeholder_uart(path)) continue;
    ports.push_back("/dev/" + name);
  }
  sort_natural(ports);
  return ports;
}

fs::path published_ports_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return fs::path(runtime) / "quenvaro-ports";
  return fs::path("/tmp") / ("quenvaro-ports-" + std::to_string(::geteuid()));
}

std::vector<std::string> list_published_ports(const fs::path& dir) {
  std::vector<std::string> ports;
  // Anyone else able to write there could point the console at any device.
  if (!is_private_dir(dir)) return ports;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    if (points_to_live_pty(entry.path())) ports.push_back(entry.path().string());
  }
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
  std::vector<std::string> ports = list_sysfs_ports("/sys/class/tty");
  for (const std::vector<std::string>& more :
       {list_serial_links("/dev"), list_published_ports(published_ports_dir())}) {
    for (const std::string& port : more) {
      // A link may carry the name of a device sysfs already reported.
      if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    }
  }
  return ports;
}

}  // namespace quenvaro
