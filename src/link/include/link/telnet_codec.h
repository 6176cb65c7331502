// The telnet layer of an RFC 2217 connection, as bytes: decode() takes what
// the socket gave, in pieces split anywhere, and returns the data bytes and
// the telnet commands among them; the encode functions build what we send.
// Plain value class, no I/O, no threads of its own: one connection's codec
// is used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/protocol.h"

namespace quenvaro::telnet {

inline constexpr std::uint8_t IAC = 255;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t SE = 240;

// One telnet command out of the stream.
struct Command {
  enum class Kind {
    Option,          // verb (WILL, WONT, DO, DONT) and option
    Subnegotiation,  // option and payload, unescaped
    Other,           // verb: a two-byte command (NOP, GA, BRK, ...)
  };
  Kind kind{};
  std::uint8_t verb = 0;
  std::uint8_t option = 0;
  Bytes payload{};

  bool operator==(const Command&) const = default;
};

struct Decoded {
  Bytes data;
  std::vector<Command> commands;
};

class Codec {
 public:
  // A subnegotiation longer than this is cut to it: a peer cannot make the
  // codec grow without bound.
  static constexpr std::size_t MAX_PAYLOAD = 256;

  // Never throws on any input; state carries over to the next call, so a
  // command split between two calls comes out of the second.
  Decoded decode(ByteView bytes);

 private:
  enum class State { Data, Iac, Verb, SbOption, Sb, SbIac };
  void on_byte(std::uint8_t b, Decoded& out);
  void after_iac(std::uint8_t b, Decoded& out);

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  Command sub_{};
};

// Data with every 0xFF doubled.
Bytes encode_data(ByteView data);
// IAC verb option.
Bytes encode_option(std::uint8_t verb, std::uint8_t option);
// IAC SB option payload IAC SE, with 0xFF in the payload doubled.
Bytes encode_subnegotiation(std::uint8_t option, ByteView payload);
// Any command, as encode_option or encode_subnegotiation or IAC verb.
Bytes encode(const Command& command);

}  // namespace quenvaro::telnet
