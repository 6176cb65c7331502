/*
 * Turns link events into the log lines the session shows, with a fixed prefix for each kind. An RX
 * event shorter than a response frame produces no line. The helpers for lost, discarded, dropped
 * and overdue text are also used on their own.
 */
#include "session/event_text.h"

#include "protocol/protocol.h"

namespace quenvaro::session {

namespace {

// 0x0A gives "0A".
std::string hex2(std::uint8_t value) { return hex_bytes(ByteView(&value, 1)); }

std::string response_text(const Bytes& bytes) {
  // The header was matched by the worker; only the check byte is ours to test.
  if (!response_valid(ByteView(bytes).first(RESPONSE_SIZE))) {
    return "响应校验错误: " + hex_bytes(bytes);
  }
  // BB 01 10 11 gives cmd=0x01 and the name status_name gives 0x10.
  return "响应: cmd=0x" + hex2(bytes[1]) + " status=" + status_name(bytes[2]);
}

}  // namespace

std::optional<std::string> event_text(const LinkEvent& event) {
  switch (event.kind) {
    case LinkEvent::Kind::TX:
      return "发送: " + hex_bytes(event.bytes);
    case LinkEvent::Kind::RX:
      if (event.bytes.size() < RESPONSE_SIZE) return std::nullopt;
      return response_text(event.bytes);
    case LinkEvent::Kind::Error:
      return "发送失败: " + event.message;
    case LinkEvent::Kind::Lost:
      return lost_text(event.message);
    case LinkEvent::Kind::Discarded:
      return discarded_text(event.count);
  }
  // Reached only for a kind value the switch does not list.
  return std::nullopt;
}

std::string lost_text(const std::string& reason) { return "连接中断: " + reason; }

std::string discarded_text(std::size_t count) {
  return "已丢弃 " + std::to_string(count) + " 条未发送的命令";
}

std::string dropped_responses_text(std::size_t count) {
  return "响应过多，已丢弃 " + std::to_string(count) + " 条";
}

std::string overdue_text(const std::vector<std::uint8_t>& ids) {
  // ids must not be empty. {0x01, 0x03} shows cmd=0x01 with a count of 2.
  std::string text = "未收到响应: cmd=0x" + hex2(ids.front());
  if (ids.size() > 1) text += " 等 " + std::to_string(ids.size()) + " 条";
  return text;
}

}  // namespace quenvaro::session
