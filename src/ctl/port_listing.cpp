/*
 * Renders a list of port records for output, either as a JSON array of objects or as tab-separated
 * text lines, as port_listing chooses. A JSON object starts with "port" and then holds only the
 * fields whose values are non-empty, plus a numeric "pid" when a published port's name ends in a
 * dash and digits. Both forms show where a link points, read from the filesystem at listing time,
 * so an unreadable link shows no target.
 */
#include "ctl/port_listing.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "ports/port_name.h"
#include "session/port_description.h"

namespace quenvaro::ctl {

namespace {

using Json = nlohmann::ordered_json;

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
  // Reached only for a value outside the four enumerators, which is then listed as serial.
  return "serial";
}

// Where a link leads, or nothing for a device or an unreadable link.
std::string link_target(const ports::PortInfo& port) {
  // Only links and published ports are read as symlinks; the empty result makes add_field skip
  // "target" and the text form print no arrow.
  if (port.kind != ports::PortKind::DevLink && port.kind != ports::PortKind::Published) return {};
  std::error_code error;
  // The error_code overload reports failure through `error` instead of throwing, so a dangling or
  // unreadable link gives an empty string.
  const std::filesystem::path target = std::filesystem::read_symlink(port.path, error);
  return error ? std::string() : target.string();
}

// A published board's name ends in "-<pid>".
std::optional<std::uint64_t> published_pid(const ports::PortInfo& port) {
  if (port.kind != ports::PortKind::Published) return std::nullopt;
  // The last dash is used, so "x-y-1234" gives the digits "1234".
  const std::size_t dash = port.path.rfind('-');
  if (dash == std::string::npos) return std::nullopt;
  const std::string_view digits = std::string_view(port.path).substr(dash + 1);
  std::uint64_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // All the rest must be digits: "x-12a" stops early, "x-" gives no digits and a number too big
  // for 64 bits reports out of range, and each of these gives no pid.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

void add_field(Json& object, const char* name, const std::string& value) {
  // A field is left out rather than written empty, so a missing key means an empty value.
  if (!value.empty()) object[name] = value;
}

Json json_object(const ports::PortInfo& port) {
  // ordered_json keeps insertion order, so "port" always comes first and the other keys follow in
  // the order added here.
  Json object = {{"port", ports::printable_port_name(port.path)}};
  add_field(object, "kind", kind_name(port.kind));
  add_field(object, "description", session::port_description(port));
  add_field(object, "manufacturer", port.usb.manufacturer);
  add_field(object, "product", port.usb.product);
  add_field(object, "serial", port.usb.serial);
  add_field(object, "by_id", port.usb.by_id);
  add_field(object, "target", link_target(port));
  add_field(object, "url", port.bridge_url);
  // The pid goes out as a JSON number, not a string.
  if (const auto pid = published_pid(port)) object["pid"] = *pid;
  return object;
}

std::string json_listing(const std::vector<ports::PortInfo>& ports) {
  Json listing = Json::array();
  for (const ports::PortInfo& port : ports) listing.push_back(json_object(port));
  return json_text(listing) + "\n";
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
      // The target is made printable the same way as the port's own name.
      text += ports::printable_port_name(target);
    }
    text += '\n';
  }
  return text;
}

}  // namespace

std::string port_listing(const std::vector<ports::PortInfo>& ports, Format format) {
  // Any format other than Json gives the text form.
  return format == Format::Json ? json_listing(ports) : text_listing(ports);
}

}  // namespace quenvaro::ctl
