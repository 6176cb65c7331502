#include "protocol.h"

#include <stdexcept>

namespace quenvaro {

const std::map<std::string, std::uint8_t, std::less<>> CMD = {
    {"nop", 0x00},       {"rock", 0x01},     {"scissors", 0x02}, {"paper", 0x03},
    {"thumbs_up", 0x04}, {"taunt1", 0x05},   {"taunt2", 0x06},   {"open", 0x07},
    {"close", 0x08},     {"ok", 0x09},       {"pinch", 0x0A},    {"index", 0x0C},
    {"direct", 0xF0},    {"set_side", 0xF1}, {"repeat", 0xFE},   {"stop", 0xFF},
};

const std::map<std::uint8_t, std::string> STATUS_NAMES = {
    {0x00, "OK"}, {0x01, "无效命令"}, {0x02, "参数错误"}, {0x03, "忙"}, {0x10, "完成"},
};

std::uint8_t command_id(std::string_view name) {
  const auto it = CMD.find(name);
  if (it == CMD.end()) {
    throw std::out_of_range("unknown command '" + std::string(name) + "'");
  }
  return it->second;
}

bool is_known_command(std::uint8_t id) {
  for (const auto& [name, known] : CMD) {
    if (known == id) return true;
  }
  return false;
}

std::uint8_t checksum(std::uint8_t cmd_id, ByteView payload) {
  auto sum = static_cast<std::uint8_t>(cmd_id ^ static_cast<std::uint8_t>(payload.size()));
  for (const std::uint8_t b : payload) sum ^= b;
  return sum;
}

Bytes build_frame(std::uint8_t cmd_id, ByteView payload) {
  if (payload.size() > MAX_PAYLOAD) {
    throw std::length_error("payload of " + std::to_string(payload.size()) +
                            " bytes does not fit a command frame (at most 255)");
  }
  Bytes frame;
  frame.reserve(payload.size() + 4);
  frame.push_back(FRAME_HEADER);
  frame.push_back(cmd_id);
  frame.push_back(static_cast<std::uint8_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(checksum(cmd_id, payload));
  return frame;
}

bool response_valid(ByteView response) {
  return response.size() >= RESPONSE_SIZE && response[3] == (response[1] ^ response[2]);
}

namespace {
void append_hex(std::string& out, std::uint8_t b) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  out.push_back(digits[b >> 4]);
  out.push_back(digits[b & 0x0F]);
}
}  // namespace

std::string status_name(std::uint8_t status) {
  if (const auto it = STATUS_NAMES.find(status); it != STATUS_NAMES.end()) return it->second;
  std::string name = "0x";
  append_hex(name, status);
  return name;
}

std::string hex_bytes(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const std::uint8_t b : bytes) {
    if (!out.empty()) out.push_back(' ');
    append_hex(out, b);
  }
  return out;
}

}  // namespace quenvaro
