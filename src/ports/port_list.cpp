/*
 * Builds the list of serial ports the console offers. list_port_infos takes one snapshot of the
 * terminals in use and screens every candidate with it. It starts with the tty lines sysfs
 * reports, USB adapters first. It then adds serial-named links in /dev whose device sysfs has not
 * already listed, and last this user's published boards. A path already in the list is not added
 * twice. A directory that cannot be read ends its walk quietly, so it gives fewer ports rather
 * than an error.
 */
#include "ports/port_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "ports/board_check.h"
#include "ports/ports_dir.h"
#include "ports/published_port.h"

namespace quenvaro::ports {

namespace fs = std::filesystem;

namespace {

// An 8250 driver creates ttyS placeholders for UARTs that may not exist; the
// type is 0 (unknown) when nothing answered the probe.
bool is_placeholder_uart(const fs::path& entry) {
  // A type file that is missing or not a number leaves the stream failed, so the entry counts as a
  // real port; only a type read as 0 hides it.
  std::ifstream type_file(entry / "type");
  int type = -1;
  return type_file >> type && type == 0;
}

bool has_serial_name(const std::string& name) {
  static constexpr std::array<std::string_view, 8> prefixes = {
      "ttyS", "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "rfcomm", "ttyAP", "ttyGS"};
  // A prefix match, so "ttyUSB10" and "rfcomm0" both count, whatever follows the prefix.
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&name](std::string_view prefix) { return name.starts_with(prefix); });
}

bool leads_to_char_device(const fs::path& link) {
  std::error_code ec;
  // symlink_status does not follow the link, so plain device nodes are refused here; those reach
  // the list through sysfs instead.
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
  struct stat st {};
  // A dangling link, or one to a regular file or directory, fails here and is dropped.
  return ::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode);  // follows the link
}

template <typename T, typename Key>
void sort_natural(std::vector<T>& items, Key key) {
  // natural_less compares digit runs as numbers, so "ttyUSB2" sorts before "ttyUSB10".
  std::sort(items.begin(), items.end(),
            [&key](const T& a, const T& b) { return natural_less(key(a), key(b)); });
}

void sort_natural(std::vector<std::string>& names) {
  sort_natural(names, [](const std::string& name) -> const std::string& { return name; });
}

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The USB device a tty hangs under: the nearest directory above its sysfs
// device with an idVendor, not above the sysfs root.
std::optional<fs::path> usb_device_of(const fs::path& tty_entry, const fs::path& sys) {
  std::error_code ec;
  // Both sides are canonical and the root ends in "/", so a resolved device path is compared
  // component-wise and "/sysx" never counts as under "/sys".
  const std::string root = fs::canonical(sys, ec).string() + "/";
  if (ec) return std::nullopt;
  // Walks upward from the resolved device directory and returns the first ancestor holding an
  // idVendor file; leaving the sysfs root, or any filesystem error, ends the walk with nothing.
  for (fs::path dir = fs::canonical(tty_entry / "device", ec);
       !ec && dir.string().starts_with(root); dir = dir.parent_path()) {
    if (fs::exists(dir / "idVendor", ec)) return dir;
  }
  return std::nullopt;
}

// The /dev/serial/by-id link that leads to <dev>/<name>.
std::string by_id_link(const fs::path& dev, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator entry(dev / "serial/by-id", ec), end; !ec && entry != end;
       entry.increment(ec)) {
    std::error_code link_ec;
    // Only the filename of the link target is compared, so a relative target such as
    // "../../ttyUSB0" matches name "ttyUSB0"; a missing by-id directory gives an empty string.
    if (fs::read_symlink(entry->path(), link_ec).filename() == name && !link_ec) {
      return entry->path().string();
    }
  }
  return {};
}

UsbDetails usb_details(const fs::path& usb, const fs::path& dev, const std::string& name) {
  // Each field is empty when its sysfs file is missing, since first_line then reads from a stream
  // that failed to open.
  return {first_line(usb / "manufacturer"), first_line(usb / "product"), first_line(usb / "serial"),
          by_id_link(dev, name)};
}

// Links in /dev to a device sysfs already reported (a second name for it)
// are left out.
std::vector<PortInfo> checked_links(const PortRoots& roots, const TerminalsInUse& terminals,
                                    const std::vector<dev_t>& listed) {
  std::vector<PortInfo> links;
  for (const std::string& link : list_serial_links(roots.system.dev)) {
    struct stat st {};
    // Passed as behind a link, so only a pseudo-terminal of this user may lie behind it.
    if (::stat(link.c_str(), &st) != 0 || terminals.refusal(st, true)) continue;
    // A link such as /dev/board pointing at a device already listed as /dev/ttyUSB0 has the same
    // device number and is skipped.
    if (std::find(listed.begin(), listed.end(), st.st_rdev) != listed.end()) continue;
    links.push_back({link, PortKind::DevLink, {}});
  }
  return links;
}

std::vector<PortInfo> checked_boards(const PortRoots& roots, const TerminalsInUse& terminals) {
  std::vector<PortInfo> boards;
  for (const std::string& board : list_published_ports(roots.ports_dir)) {
    struct stat st {};
    const std::optional<BoardTerminal> pty = board_terminal(board);
    // A board is kept only when its terminal resolves, can be stat'd and passes the same
    // screening, here as reached directly.
    if (!pty || ::stat(pty->device.c_str(), &st) != 0 || terminals.refusal(st, false)) continue;
    boards.push_back({board, PortKind::Published, {}});
    // Empty for a simulated board, so bridge_url tells the two kinds apart.
    boards.back().bridge_url = published_bridge_url(board);
  }
  return boards;
}

std::vector<PortInfo> sysfs_ports(const SystemRoots& roots, const TerminalsInUse& terminals) {
  std::vector<PortInfo> ports;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(roots.sys / "class/tty", ec)) {
    const fs::path& path = entry.path();
    // Virtual consoles and pseudo-terminals have no device behind them.
    if (!fs::exists(path / "device", ec)) continue;
    const std::string name = path.filename().string();
    // Only ttyS names can be 8250 placeholders, so the type file is read for them alone.
    if (name.starts_with("ttyS") && is_placeholder_uart(path)) continue;
    const std::optional<dev_t> rdev = read_dev_file(path / "dev");
    // A line whose dev file is unreadable, or which is refused, is skipped.
    if (!rdev || terminals.line_refusal(*rdev)) continue;
    // The node is assumed to be named in dev as in sysfs; the kind becomes Usb only when a USB
    // ancestor is found.
    PortInfo port{(roots.dev / name).string(), PortKind::Serial, {}};
    if (const std::optional<fs::path> usb = usb_device_of(path, roots.sys)) {
      port.kind = PortKind::Usb;
      port.usb = usb_details(*usb, roots.dev, name);
    }
    ports.push_back(std::move(port));
  }
  // USB adapters first: the board's cable is most likely one of them.
  sort_natural(ports, [](const PortInfo& p) -> const std::string& { return p.path; });
  // Sorting first and then partitioning stably keeps natural order inside each group: ttyS0,
  // ttyUSB1, ttyUSB0 sort to ttyS0, ttyUSB0, ttyUSB1 and end as ttyUSB0, ttyUSB1, ttyS0.
  std::stable_partition(ports.begin(), ports.end(),
                        [](const PortInfo& p) { return p.kind == PortKind::Usb; });
  return ports;
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) {
  // strverscmp is a GNU extension; it returns a negative value when a sorts first.
  return ::strverscmp(a.c_str(), b.c_str()) < 0;
}

PortRoots system_port_roots() { return {SystemRoots{}, ports_dir()}; }

std::vector<PortInfo> list_sysfs_ports(const SystemRoots& roots) {
  // A fresh snapshot on each call, so the result reflects the terminals in use at that moment.
  return sysfs_ports(roots, TerminalsInUse(roots));
}

std::vector<std::string> list_published_ports(const fs::path& dir) {
  std::vector<std::string> ports = list_boards(dir);
  sort_natural(ports);
  return ports;
}

std::vector<std::string> list_serial_links(const fs::path& dev_dir) {
  std::vector<std::string> ports;
  std::error_code ec;
  // The error_code form yields an empty loop when dev_dir cannot be opened.
  for (const fs::directory_entry& entry : fs::directory_iterator(dev_dir, ec)) {
    const fs::path& path = entry.path();
    if (has_serial_name(path.filename().string()) && leads_to_char_device(path)) {
      ports.push_back(path.string());
    }
  }
  sort_natural(ports);
  return ports;
}

std::vector<PortInfo> list_port_infos(const PortRoots& roots) {
  // Built once and shared, so sysfs ports, links and boards are all judged against the same state.
  const TerminalsInUse terminals(roots.system);
  std::vector<PortInfo> ports = sysfs_ports(roots.system, terminals);
  std::vector<dev_t> listed;
  for (const PortInfo& port : ports) {
    struct stat st {};
    // A sysfs port whose node cannot be stat'd contributes no device number, so a link to that
    // device is not dropped as a duplicate.
    if (::stat(port.path.c_str(), &st) == 0) listed.push_back(st.st_rdev);
  }
  for (std::vector<PortInfo> more :
       {checked_links(roots, terminals, listed), checked_boards(roots, terminals)}) {
    for (PortInfo& port : more) {
      // A plain string comparison of paths; the device-number check in checked_links is what
      // catches the same device under another name.
      const bool known = std::any_of(ports.begin(), ports.end(),
                                     [&port](const PortInfo& p) { return p.path == port.path; });
      if (!known) ports.push_back(std::move(port));
    }
  }
  return ports;
}

std::vector<PortInfo> list_port_infos() { return list_port_infos(system_port_roots()); }

std::vector<std::string> list_ports() {
  std::vector<std::string> paths;
  for (const PortInfo& port : list_port_infos()) paths.push_back(port.path);
  return paths;
}

}  // namespace quenvaro::ports
