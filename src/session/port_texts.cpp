/*
 * Builds the operator's text for a failed port from three parts: the port's name, what the failure
 * means, and the system's reason. meaning chooses the text by the failed operation first, then by
 * the error code through code_texts, and falls back to what was being done. It then appends the
 * programs holding the device and what a server said. A permission failure at the open becomes
 * advice built from the device's owner and group.
 */
#include "session/port_texts.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "ports/port_name.h"
#include "session/account_names.h"

namespace quenvaro::session {

namespace {

struct CodeText {
  std::error_code code;
  std::string_view text;
};

std::error_code errno_code(int err) { return {err, std::generic_category()}; }

constexpr std::string_view GONE = "设备不存在，可能已拔出";
constexpr std::string_view NOT_SERIAL = "不是串口设备";
constexpr std::string_view NETWORK_GONE = "网络连接已断开";
constexpr std::string_view NO_ACCESS = "权限不足：本用户无权访问此设备";

const std::array<CodeText, 20>& code_texts() {
  // Built once, on first use; where two entries match the same code, the first one wins.
  static const std::array<CodeText, 20> texts = {{
      {errno_code(ENOENT), GONE},
      {errno_code(ENODEV), GONE},
      {errno_code(ENXIO), GONE},
      {errno_code(EIO), "读写出错，设备可能已断开"},
      {errno_code(EBUSY), "已被其他程序占用"},
      {errno_code(ETIMEDOUT), "设备无响应，写入超时"},
      {errno_code(EACCES), NO_ACCESS},
      {errno_code(EPERM), NO_ACCESS},
      {errno_code(ENOTTY), NOT_SERIAL},
      {errno_code(EISDIR), NOT_SERIAL},
      {errno_code(EINVAL), "串口不支持所需的设置"},
      {errno_code(EBADF), "端口已关闭"},
      {errno_code(ECONNRESET), NETWORK_GONE},
      {errno_code(EPIPE), NETWORK_GONE},
      {errno_code(EPROTO), "对方不是 RFC 2217 串口服务"},
      {LinkErrc::NotABoard, "不是本用户的模拟控制板"},
      {LinkErrc::BoardGone, "模拟控制板已不在运行"},
      {LinkErrc::DeviceChanged, "设备已被更换"},
      {LinkErrc::HungUp, "设备已挂断"},
      {LinkErrc::PeerClosed, "网络连接已被对方关闭"},
  }};
  return texts;
}

std::string_view code_text(const std::error_code& code) {
  // An errno may come in the system category as well as the generic one.
  const std::error_condition wanted = code.default_error_condition();
  const auto& texts = code_texts();
  // An entry matches either exactly or by its default condition; an unknown code gives an empty
  // view, which meaning replaces with doing_text.
  const auto* found = std::find_if(texts.begin(), texts.end(), [&](const CodeText& entry) {
    return entry.code == code || entry.code.default_error_condition() == wanted;
  });
  return found != texts.end() ? found->text : std::string_view{};
}

// A terminal that is no line to a board, by why the link refused it.
std::string_view refusal_text(ports::DeviceRefusal why) {
  switch (why) {
    case ports::DeviceRefusal::NotSerial:
      return NOT_SERIAL;
    case ports::DeviceRefusal::SessionTerminal:
      return "是正在使用的终端，不是控制板的串口";
    case ports::DeviceRefusal::KernelConsole:
      return "是系统控制台，不是控制板的串口";
    case ports::DeviceRefusal::OtherUsersPty:
      return "是其他用户的终端，不是控制板的串口";
  }
  return NOT_SERIAL;
}

std::string_view doing_text(PortOperation operation) {
  switch (operation) {
    case PortOperation::Open:
      return "无法打开";
    case PortOperation::Write:
      return "无法写入";
    // Every operation other than Open and Write reads as a read failure; Address, Connect and
    // LineSettings never get here, because meaning returns earlier for them.
    default:
      return "无法读取";
  }
}

// Groups that give access to serial devices and nothing much else.
constexpr std::array<std::string_view, 2> SERIAL_GROUPS = {"dialout", "uucp"};

std::string permission_advice(const std::string& device) {
  struct stat st {};
  // When the device cannot be stat'ed, neither its owner nor its group is known, so only the bare
  // no-access text is given.
  if (::stat(device.c_str(), &st) != 0) return std::string(NO_ACCESS);
  const std::string group = group_name(st.st_gid);
  const bool serial_group =
      std::find(SERIAL_GROUPS.begin(), SERIAL_GROUPS.end(), group) != SERIAL_GROUPS.end();
  // Advice to join the group is given only when the group is dialout or uucp and this process
  // lacks it; a member who is still refused, or any other group, gets the owner and group instead.
  if (serial_group && !in_group(st.st_gid)) {
    return "权限不足：请把当前用户加入 " + group + " 组 (sudo usermod -aG " + group +
           " $USER)，然后重新登录";
  }
  return std::string(NO_ACCESS) + "（属主 " + user_name(st.st_uid) + "，属组 " + group + "）";
}

// What a server said before it closed, as one short printable line.
constexpr std::size_t PEER_TEXT_SHOWN = 80;

std::string peer_text(std::string_view said) {
  // Trailing newlines, carriage returns and spaces are trimmed before the length is measured.
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) {
    said.remove_suffix(1);
  }
  std::string text = ports::printable_port_name(said);
  if (text.size() > PEER_TEXT_SHOWN) {
    std::size_t cut = PEER_TEXT_SHOWN;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that the cut falls before a
    // character's first byte. For example, if text[80] is the second byte of a three-byte
    // character, cut becomes 79.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
      --cut;  // a whole character
    text = text.substr(0, cut) + "…";
  }
  return "（服务端：“" + text + "”）";
}

std::string holders_text(const std::vector<ports::DeviceHolder>& holders) {
  std::string names;
  for (const ports::DeviceHolder& holder : holders) {
    if (!names.empty()) names += "；";
    // Holders are joined with a full-width semicolon, each one given as its program and its pid.
    names += ports::printable_port_name(holder.program) + "，pid " + std::to_string(holder.pid);
  }
  return "（" + names + "）";
}

// What the failure means, without the port and the system's reason.
std::string meaning(const SerialError& e) {
  const PortFailure& failure = e.failure();
  const std::error_condition code = e.code().default_error_condition();
  switch (failure.operation) {
    case PortOperation::Address:
      return "网络端口应写作 rfc2217://主机:端口 或 socket://主机:端口";
    case PortOperation::Connect:
      return "无法连接 " + ports::printable_port_name(failure.host_port);
    case PortOperation::LineSettings:
      return "远端串口不接受所需的设置：115200 8N1，无流控";
    case PortOperation::Open:
      // A refusal by the link takes precedence over the errno.
      if (failure.refusal) return std::string(refusal_text(*failure.refusal));
      if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
        return permission_advice(e.port());
      }
      break;
    default:
      break;
  }
  // Whatever did not return above falls through to the code table, then to the wording of what was
  // being done.
  std::string text(code_text(e.code()));
  if (text.empty()) text = doing_text(failure.operation);
  if (!failure.holders.empty()) text += holders_text(failure.holders);
  if (!failure.peer_text.empty()) text += peer_text(failure.peer_text);
  return text;
}

}  // namespace

std::string failure_text(const SerialError& e) {
  return ports::printable_port_name(e.port()) + ": " + meaning(e) + system_reason(e.code());
}

SerialError worded(const SerialError& e) { return {e, failure_text(e)}; }

bool port_list_outdated(const std::exception& e) {
  const auto* serial = dynamic_cast<const SerialError*>(&e);
  // Only BoardGone and DeviceChanged mean the list is stale; an exception that is not a
  // SerialError never does.
  return serial != nullptr &&
         (serial->code() == LinkErrc::BoardGone || serial->code() == LinkErrc::DeviceChanged);
}

std::string connect_failed_text(const std::exception& e) {
  return std::string("连接失败: ") + e.what();
}

std::string gone_choice_text(const std::string& port) {
  return "连接失败: " + ports::printable_port_name(port) +
         ": 已断开，未打开任何串口（重新出现时自动选中）";
}

}  // namespace quenvaro::session
