#include "ctl/port_listing.h"

#include <filesystem>
#include <system_error>

#include "ports/port_name.h"
#include "session/port_description.h"

namespace quenvaro::ctl {

namespace {

const char* kind_name(ports::PortKind kind) {
  switch (kind) {
    case ports::PortKind::Usb:
      return "usb";
    case ports::PortKind::Serial:
      return "serial";
    case ports::PortKind::DevLink:
      return "link";
    case ports::PortKind::Published:
      return "published";
  }
  return "serial";
}

// Where a link leads, or nothing for a device or an unreadable link.
std::string link_target(const ports::PortInfo& port) {
  if (port.kind != ports::PortKind::DevLink && port.kind != ports::PortKind::Published) return {};
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(port.path, error);
  return error ? std::string() : target.string();
}

// A published board's name ends in "-<pid>".
std::string published_pid(const ports::PortInfo& port) {
  if (port.kind != ports::PortKind::Published) return {};
  const std::size_t dash = port.path.rfind('-');
  if (dash == std::string::npos) return {};
  std::string pid = port.path.substr(dash + 1);
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return {};
  return pid;
}

// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a
// literal + a temporary string.
void add_raw(std::string& object, const char* name, const std::string& json_value) {
  object += ",\"";
  object += name;
  object += "\":";
  object += json_value;
}

void add_field(std::string& object, const char* name, const std::string& value) {
  if (!value.empty()) add_raw(object, name, json_string(value));
}

std::string json_object(const ports::PortInfo& port) {
  std::string object = "{\"port\":";
  object += json_string(ports::printable_port_name(port.path));
  add_field(object, "kind", kind_name(port.kind));
  add_field(object, "description", session::port_description(port));
  add_field(object, "manufacturer", port.usb.manufacturer);
  add_field(object, "product", port.usb.product);
  add_field(object, "serial", port.usb.serial);
  add_field(object, "by_id", port.usb.by_id);
  add_field(object, "target", link_target(port));
  add_field(object, "url", port.bridge_url);
  const std::string pid = published_pid(port);
  if (!pid.empty()) add_raw(object, "pid", pid);
  object += '}';
  return object;
}

std::string json_listing(const std::vector<ports::PortInfo>& ports) {
  std::string text(1, '[');
  for (const ports::PortInfo& port : ports) {
    if (text.size() > 1) text += ',';
    text += json_object(port);
  }
  text += "]\n";
  return text;
}

std::string text_listing(const std::vector<ports::PortInfo>& ports) {
  std::string text;
  for (const ports::PortInfo& port : ports) {
    text += ports::printable_port_name(port.path);
    text += '\t';
    text += session::port_description(port);
    const std::string target = link_target(port);
    if (!target.empty()) {
      text += " → ";
      text += ports::printable_port_name(target);
    }
    text += '\n';
  }
  return text;
}

}  // namespace

std::string port_listing(const std::vector<ports::PortInfo>& ports, Format format) {
  return format == Format::Json ? json_listing(ports) : text_listing(ports);
}

}  // namespace quenvaro::ctl
