#include "link/serial_error.h"

#include "link/error_text.h"
#include "link/port_name.h"

namespace quenvaro {

namespace {

class LinkCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quenvaro-link"; }
  std::string message(int value) const override {
    switch (static_cast<LinkErrc>(value)) {
      case LinkErrc::NotABoard:
        return "not a simulated board of this user";
      case LinkErrc::BoardGone:
        return "the simulated board is no longer running";
      case LinkErrc::NotSerial:
        return "a terminal in use, not a serial line";
      case LinkErrc::DeviceChanged:
        return "the device changed between the check and the open";
    }
    return "unknown link error";
  }
};

bool is_errno(const std::error_code& code) {
  return code.category() == std::generic_category() || code.category() == std::system_category();
}

// The system's reason, in brackets: an errno's text, or another library's
// (the resolver's); the link's own refusals have none.
std::string reason_of(const std::error_code& code) {
  if (is_errno(code)) return " (" + error_text(code.value()) + ")";
  if (code.category() == link_category()) return "";
  return " (" + code.message() + ")";
}

}  // namespace

const std::error_category& link_category() noexcept {
  static const LinkCategory category;
  return category;
}

std::error_code make_error_code(LinkErrc e) noexcept {
  return {static_cast<int>(e), link_category()};
}

SerialError::SerialError(std::error_code code, std::string port, std::string hint)
    : std::system_error(code),
      port_(std::move(port)),
      hint_(std::move(hint)),
      text_(printable_port_name(port_) + ": " + hint_ + reason_of(code)) {}

SerialError port_failure(const std::string& port, int err, std::string_view fallback) {
  const std::string_view text = port_error_text(err);
  return {std::error_code(err, std::generic_category()), port,
          std::string(text.empty() ? fallback : text)};
}

}  // namespace quenvaro
