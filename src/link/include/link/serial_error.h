// The one failure of the port layer: the code (an errno, or one of the
// link's own refusals), the port, and the operator's text for it.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace quenvaro {

// Refusals that come from the link's own checks rather than the system.
enum class LinkErrc {
  NotABoard = 1,  // a published port that is not a simulated board of this user
  BoardGone,      // a published board whose simulator ended, hung up or was replaced
  NotSerial,      // a terminal that is no serial line to a board (a session's, the console)
  DeviceChanged,  // the device behind the name changed between the check and the open
};
const std::error_category& link_category() noexcept;
std::error_code make_error_code(LinkErrc e) noexcept;

class SerialError : public std::system_error {
 public:
  // what() is "<port>: <hint>", followed by the system's reason in brackets
  // when the code is an errno or another library's: "/dev/ttyUSB0:
  // 设备不存在，可能已拔出 (No such file or directory)". The port is kept as
  // given (its bytes open it); the text shows it through printable_port_name,
  // one line whatever it holds.
  SerialError(std::error_code code, std::string port, std::string hint);

  const std::string& port() const noexcept { return port_; }
  const std::string& hint() const noexcept { return hint_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string port_;
  std::string hint_;
  std::string text_;
};

// The failure of an operation on `port` that the system refused with `err`,
// worded from the errno table (see port_error_text), or `fallback` (what was
// being done: "无法读取", ...) for a value the table does not know.
SerialError port_failure(const std::string& port, int err, std::string_view fallback);

}  // namespace quenvaro

template <>
struct std::is_error_code_enum<quenvaro::LinkErrc> : std::true_type {};
