/*
 * Implements the frame helpers declared next to the command table: the command checksum and frame
 * building, response frames and their check, and hex and name text for the log. A compile-time
 * check rejects a table with a repeated id or name, because command_info and command_id each
 * return the first match.
 */
#include "protocol/protocol.h"

#include <stdexcept>

namespace quenvaro {

namespace {
// Compares every pair, but only while compiling.
constexpr bool ids_and_names_unique() {
  for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
    for (std::size_t j = i + 1; j < COMMANDS.size(); ++j) {
      if (COMMANDS[i].id == COMMANDS[j].id || COMMANDS[i].name == COMMANDS[j].name) return false;
    }
  }
  return true;
}
// The build fails here rather than letting a lookup silently take the first of two entries.
static_assert(ids_and_names_unique(), "two commands share an id or a name");
}  // namespace

const std::map<std::uint8_t, std::string> STATUS_NAMES = {
    {STATUS_OK, "OK"},   {STATUS_INVALID, "无效命令"}, {STATUS_BAD_PARAM, "参数错误"},
    {STATUS_BUSY, "忙"}, {STATUS_DONE, "完成"},
};

std::uint8_t checksum(std::uint8_t cmd_id, ByteView payload) {
  // The length byte is part of the sum. Id 0x01 with no payload gives 0x01; id 0xF1 with payload
  // {02} gives 0xF1^0x01^0x02 = 0xF2.
  auto sum = static_cast<std::uint8_t>(cmd_id ^ static_cast<std::uint8_t>(payload.size()));
  for (const std::uint8_t b : payload) sum ^= b;
  return sum;
}

Bytes build_frame(std::uint8_t cmd_id, ByteView payload) {
  // The length goes out as a single byte, so a longer payload cannot be described and is refused
  // before anything is built.
  if (payload.size() > MAX_PAYLOAD) {
    throw std::length_error("payload of " + std::to_string(payload.size()) +
                            " bytes does not fit a command frame (at most 255)");
  }
  Bytes frame;
  // The 4 extra bytes are the header, id, length and checksum.
  frame.reserve(payload.size() + 4);
  frame.push_back(FRAME_HEADER);
  frame.push_back(cmd_id);
  frame.push_back(static_cast<std::uint8_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(checksum(cmd_id, payload));
  return frame;
}

Bytes response_frame(std::uint8_t id, std::uint8_t status) {
  // Id 0x01 with status 0x10 gives BB 01 10 11.
  return {RESP_HEADER, id, status, static_cast<std::uint8_t>(id ^ status)};
}

bool response_valid(ByteView response) {
  // Bytes after the fourth are ignored.
  return response.size() >= RESPONSE_SIZE && response[3] == (response[1] ^ response[2]);
}

namespace {
void append_hex(std::string& out, std::uint8_t b) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  // 0x3C gives '3' then 'C'.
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

std::string command_name(std::uint8_t id) {
  if (const CommandInfo* c = command_info(id)) return std::string(c->name);
  std::string name = "0x";
  append_hex(name, id);
  return name;
}

std::string hex_bytes(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const std::uint8_t b : bytes) {
    // A space goes before every byte except the first; an empty view gives "".
    if (!out.empty()) out.push_back(' ');
    append_hex(out, b);
  }
  return out;
}

}  // namespace quenvaro
