/*
 * Defines the error category for link-specific codes and the SerialError exception, which carries
 * the code, the port name, the failure details and a prepared English text. The text names the
 * port, the operation and the reason, then adds any processes holding the device and any message
 * from the server. errno values go through error_text; link codes go through the category's own
 * messages.
 */
#include "link/serial_error.h"

#include <array>

#include "link/error_text.h"
#include "ports/port_name.h"

namespace quenvaro {

namespace {

class LinkCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quenvaro-link"; }
  std::string message(int value) const override {
    // The messages are fixed English strings, one per LinkErrc value.
    switch (static_cast<LinkErrc>(value)) {
      case LinkErrc::NotABoard:
        return "not a simulated board of this user";
      case LinkErrc::BoardGone:
        return "the simulated board is no longer running";
      case LinkErrc::NotSerial:
        return "a terminal in use, not a serial line";
      case LinkErrc::DeviceChanged:
        return "the device changed between the check and the open";
      case LinkErrc::HungUp:
        return "the port hung up";
      case LinkErrc::PeerClosed:
        return "the server closed the connection";
    }
    // An int that matches no LinkErrc value gets this generic text.
    return "unknown link error";
  }
};

bool is_errno(const std::error_code& code) {
  // Codes from both the generic and the system category are treated as errno values.
  return code.category() == std::generic_category() || code.category() == std::system_category();
}

// The code's text; for an errno through error_text, which, unlike
// strerror, any thread may call.
std::string message_of(const std::error_code& code) {
  return is_errno(code) ? error_text(code.value()) : code.message();
}

// Indexed by PortOperation's value; .at throws std::out_of_range for a value of 7 or more.
constexpr std::array<const char*, 7> OPERATION_NAMES = {
    "open", "read", "write", "port name", "connect", "RFC 2217 negotiation", "line settings"};

std::string plain_text(const std::error_code& code, const std::string& port,
                       const PortFailure& failure) {
  // With operation Open and ENOENT, the result looks like "<port>: open failed (<errno text>)",
  // with the port name passed through printable_port_name.
  std::string text = ports::printable_port_name(port) + ": " +
                     OPERATION_NAMES.at(static_cast<std::size_t>(failure.operation)) + " failed (" +
                     message_of(code) + ")";
  // Each holder adds "; held by <program>, pid <n>" in the order the list gives them.
  for (const ports::DeviceHolder& holder : failure.holders) {
    text += "; held by " + ports::printable_port_name(holder.program) + ", pid " +
            std::to_string(holder.pid);
  }
  if (!failure.peer_text.empty())
    text += "; the server said \"" + ports::printable_port_name(failure.peer_text) + "\"";
  return text;
}

}  // namespace

const std::error_category& link_category() noexcept {
  // A function-local static gives one category object, built once and safely even from many
  // threads. Comparing categories by address relies on this single instance.
  static const LinkCategory category;
  return category;
}

std::error_code make_error_code(LinkErrc e) noexcept {
  return {static_cast<int>(e), link_category()};
}

std::string system_reason(const std::error_code& code) {
  // Link codes already have their own wording, so only errno-style codes add a parenthesised
  // reason.
  if (code.category() == link_category()) return "";
  return " (" + message_of(code) + ")";
}

SerialError::SerialError(std::error_code code, std::string port, PortFailure failure)
    : std::system_error(code),
      port_(std::move(port)),
      failure_(std::move(failure)),
      text_(plain_text(code, port_, failure_)) {}

// Copies the code, port and failure from an existing error and only swaps in new text.
SerialError::SerialError(const SerialError& fact, std::string text)
    : std::system_error(fact.code()),
      port_(fact.port_),
      failure_(fact.failure_),
      text_(std::move(text)) {}

}  // namespace quenvaro
