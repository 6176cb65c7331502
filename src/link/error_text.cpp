#include "link/error_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace quenvaro {

namespace {

// strerror_r comes in two forms: the GNU one returns the text (not always in
// the buffer), the POSIX one fills the buffer and returns 0 or an error.
[[maybe_unused]] std::string text_of(const char* gnu_result, const char* /*buffer*/) {
  return gnu_result;
}
[[maybe_unused]] std::string text_of(int posix_result, const char* buffer) {
  return posix_result == 0 ? buffer : "unknown error";
}

struct PortErrorText {
  int err;
  std::string_view text;
};

constexpr std::string_view GONE = "设备不存在，可能已拔出";
constexpr std::string_view NOT_SERIAL = "不是串口设备";

constexpr std::string_view NETWORK_GONE = "网络连接已断开";

constexpr std::array<PortErrorText, 15> PORT_ERROR_TEXTS = {{
    {ENOENT, GONE},
    {ENODEV, GONE},
    {ENXIO, GONE},
    {EIO, "读写出错，设备可能已断开"},
    {EBUSY, "已被其他程序占用"},
    {ETIMEDOUT, "设备无响应，写入超时"},
    {EACCES, "权限不足：本用户无权访问此设备"},
    {EPERM, "权限不足：本用户无权访问此设备"},
    {ENOTTY, NOT_SERIAL},
    {EISDIR, NOT_SERIAL},
    {EINVAL, "串口不支持所需的设置"},
    {EBADF, "端口已关闭"},
    {ECONNRESET, NETWORK_GONE},
    {EPIPE, NETWORK_GONE},
    {EPROTO, "对方不是 RFC 2217 串口服务"},
}};

}  // namespace

std::string error_text(int err) {
  std::array<char, 256> buffer{};
  return text_of(::strerror_r(err, buffer.data(), buffer.size()), buffer.data());
}

std::string_view port_error_text(int err) {
  const auto* found = std::find_if(PORT_ERROR_TEXTS.begin(), PORT_ERROR_TEXTS.end(),
                                   [err](const PortErrorText& entry) { return entry.err == err; });
  return found != PORT_ERROR_TEXTS.end() ? found->text : std::string_view{};
}

std::string connect_failure_text(std::string_view host_port) {
  return "无法连接 " + std::string(host_port);
}

std::string_view bad_network_address_text() {
  return "网络端口应写作 rfc2217://主机:端口 或 socket://主机:端口";
}

std::string_view line_settings_refused_text() {
  return "远端串口不接受所需的设置：115200 8N1，无流控";
}

}  // namespace quenvaro
