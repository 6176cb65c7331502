// The bytes on the serial line between the console and the hand controller.
//
// Command frame (console -> board):  AA id N payload[N] checksum
//   checksum = id ^ N ^ payload[0] ^ ... ^ payload[N-1]
// Response frame (board -> console): BB id status check, check = id ^ status
//
// Everything here is pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand.h"

namespace quenvaro {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t FRAME_HEADER = 0xAA;
inline constexpr std::uint8_t RESP_HEADER = 0xBB;
inline constexpr std::size_t RESPONSE_SIZE = 4;
inline constexpr std::size_t MAX_PAYLOAD = 255;

enum class CommandKind : std::uint8_t {
  Control,  // nop, repeat, stop
  Gesture,  // a preset pose the board performs by itself
  Direct,   // the joint angle vector, one byte per servo in servo order
  Side,     // the hand side, one byte
};

struct CommandInfo {
  std::string_view name;
  std::uint8_t id;
  std::uint8_t payload_size;
  CommandKind kind;
};

// Every command the board knows. No command has the id 0x0B.
inline constexpr auto COMMANDS = std::to_array<CommandInfo>({
    {"nop", 0x00, 0, CommandKind::Control},
    {"rock", 0x01, 0, CommandKind::Gesture},
    {"scissors", 0x02, 0, CommandKind::Gesture},
    {"paper", 0x03, 0, CommandKind::Gesture},
    {"thumbs_up", 0x04, 0, CommandKind::Gesture},
    {"taunt1", 0x05, 0, CommandKind::Gesture},
    {"taunt2", 0x06, 0, CommandKind::Gesture},
    {"open", 0x07, 0, CommandKind::Gesture},
    {"close", 0x08, 0, CommandKind::Gesture},
    {"ok", 0x09, 0, CommandKind::Gesture},
    {"pinch", 0x0A, 0, CommandKind::Gesture},
    {"index", 0x0C, 0, CommandKind::Gesture},
    {"direct", 0xF0, hand::SERVO_COUNT, CommandKind::Direct},
    {"set_side", 0xF1, 1, CommandKind::Side},
    {"repeat", 0xFE, 0, CommandKind::Control},
    {"stop", 0xFF, 0, CommandKind::Control},
});

// The command of the table with this id, if any.
constexpr const CommandInfo* command_info(std::uint8_t id) {
  for (const CommandInfo& c : COMMANDS) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Id of a command by name at run time; nothing for a name the table lacks.
constexpr std::optional<std::uint8_t> command_id(std::string_view name) {
  for (const CommandInfo& c : COMMANDS) {
    if (c.name == name) return c.id;
  }
  return std::nullopt;
}

// Never defined: CMD.at() with a name the table lacks fails to compile here.
void unknown_command_name();

// Command name -> id, checked while compiling: CMD.at("rock") is 0x01 and
// CMD.at("wave") does not compile. Run-time names go through command_id().
struct CommandTable {
  consteval std::uint8_t at(std::string_view name) const {
    const std::optional<std::uint8_t> id = command_id(name);
    if (!id) unknown_command_name();
    return *id;
  }
  constexpr std::size_t size() const { return COMMANDS.size(); }
  constexpr auto begin() const { return COMMANDS.begin(); }
  constexpr auto end() const { return COMMANDS.end(); }
};
inline constexpr CommandTable CMD{};

// Whether id is a command of the table (the controller rejects the others).
constexpr bool is_known_command(std::uint8_t id) { return command_info(id) != nullptr; }

// Payload length the command takes; nothing for an id outside the table.
constexpr std::optional<std::size_t> payload_size(std::uint8_t id) {
  const CommandInfo* c = command_info(id);
  if (c == nullptr) return std::nullopt;
  return c->payload_size;
}

// "rock", "direct", ... or "0x0B" for an id outside the command table.
std::string command_name(std::uint8_t id);

// The byte of `set_side`.
enum class Side : std::uint8_t { Right = 1, Left = 2 };

inline constexpr std::uint8_t STATUS_OK = 0x00;
inline constexpr std::uint8_t STATUS_INVALID = 0x01;    // id not in the command table
inline constexpr std::uint8_t STATUS_BAD_PARAM = 0x02;  // checksum, length or value wrong
inline constexpr std::uint8_t STATUS_BUSY = 0x03;       // a gesture is still moving
inline constexpr std::uint8_t STATUS_DONE = 0x10;       // a move has ended

// Status code -> the name the log shows. Codes missing here show as hex.
extern const std::map<std::uint8_t, std::string> STATUS_NAMES;

std::uint8_t checksum(std::uint8_t cmd_id, ByteView payload = {});

// The whole command frame. Throws std::length_error for a payload longer
// than MAX_PAYLOAD bytes; no frame is produced then.
Bytes build_frame(std::uint8_t cmd_id, ByteView payload = {});

// The 4-byte response frame: BB id status id^status.
Bytes response_frame(std::uint8_t id, std::uint8_t status);

// A response frame of 4 bytes is valid when byte 3 == byte 1 ^ byte 2.
// Fewer than 4 bytes is never valid. The header is not examined.
bool response_valid(ByteView response);

// "OK", "完成", ... or "0x" and two upper-case hex digits for unnamed codes.
std::string status_name(std::uint8_t status);

// Bytes as upper-case hex pairs separated by single spaces: "AA 01 00 01".
std::string hex_bytes(ByteView bytes);

}  // namespace quenvaro
