// The bytes on the serial line between the console and the hand controller.
//
// Command frame (console -> board):  AA id N payload[N] checksum
//   checksum = id ^ N ^ payload[0] ^ ... ^ payload[N-1]
// Response frame (board -> console): BB id status check, check = id ^ status
//
// Everything here is pure and thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenvaro {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t FRAME_HEADER = 0xAA;
inline constexpr std::uint8_t RESP_HEADER = 0xBB;
inline constexpr std::size_t RESPONSE_SIZE = 4;
inline constexpr std::size_t MAX_PAYLOAD = 255;

// Command name -> command id. Panels look commands up by name: CMD.at("rock").
extern const std::map<std::string, std::uint8_t, std::less<>> CMD;

// Status code -> the name the log shows. Codes missing here show as hex.
extern const std::map<std::uint8_t, std::string> STATUS_NAMES;

// Id of a command by name; throws std::out_of_range naming an unknown command.
std::uint8_t command_id(std::string_view name);

// Whether id is a command of the table (the controller rejects the others).
bool is_known_command(std::uint8_t id);

std::uint8_t checksum(std::uint8_t cmd_id, ByteView payload = {});

// The whole command frame. Throws std::length_error for a payload longer
// than MAX_PAYLOAD bytes; no frame is produced then.
Bytes build_frame(std::uint8_t cmd_id, ByteView payload = {});

// A response frame of 4 bytes is valid when byte 3 == byte 1 ^ byte 2.
// Fewer than 4 bytes is never valid. The header is not examined.
bool response_valid(ByteView response);

// "OK", "完成", ... or "0x" and two upper-case hex digits for unnamed codes.
std::string status_name(std::uint8_t status);

// Bytes as upper-case hex pairs separated by single spaces: "AA 01 00 01".
std::string hex_bytes(ByteView bytes);

}  // namespace quenvaro
