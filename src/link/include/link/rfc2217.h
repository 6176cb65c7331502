// What an RFC 2217 client says over the telnet layer, as values: the option
// negotiation (COM-PORT-OPTION, BINARY both ways, SUPPRESS-GO-AHEAD; all
// else refused) and the line settings with their acknowledgements. No I/O:
// the network port sends what these return and feeds them what it decodes.
// One connection's objects are used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>

#include "link/telnet_codec.h"

namespace quenvaro::rfc2217 {

inline constexpr std::uint8_t BINARY = 0;
inline constexpr std::uint8_t SUPPRESS_GO_AHEAD = 3;
inline constexpr std::uint8_t COM_PORT_OPTION = 44;
// A server's answer to a COM-PORT-OPTION command carries the command's code
// plus this.
inline constexpr std::uint8_t SERVER_OFFSET = 100;

// Option negotiation after RFC 1143's rules, reduced to what we use: we
// answer only when an option's state changes, so two sides never loop.
class TelnetOptions {
 public:
  // Our requests, sent once at the start: WILL COM-PORT-OPTION, WILL and DO
  // BINARY, WILL and DO SUPPRESS-GO-AHEAD.
  Bytes requests();
  // The answer to the server's WILL/WONT/DO/DONT (often nothing).
  Bytes answer(const telnet::Command& command);

  // The server said DO COM-PORT-OPTION / DONT COM-PORT-OPTION.
  bool com_port_agreed() const { return options_[0].state == State::Yes; }
  bool com_port_refused() const { return com_port_refused_; }

 private:
  enum class State { No, WantYes, Yes };
  struct Option {
    std::uint8_t code;
    bool local;  // ours to enable (WILL/WONT), else the server's (DO/DONT)
    State state = State::No;
  };
  Option* find(std::uint8_t code, bool local);

  // COM-PORT-OPTION first: com_port_agreed() looks there.
  std::array<Option, 5> options_{{{COM_PORT_OPTION, true},
                                  {BINARY, true},
                                  {BINARY, false},
                                  {SUPPRESS_GO_AHEAD, true},
                                  {SUPPRESS_GO_AHEAD, false}}};
  bool com_port_refused_ = false;
};

// The line: `baud`, 8 data bits, no parity, 1 stop bit, no flow control,
// DTR and RTS on. The server acknowledges each setting with the value it
// applied; only the first four are waited for (a server on a
// pseudo-terminal never acknowledges DTR and RTS).
class LineSettings {
 public:
  explicit LineSettings(std::uint32_t baud);

  // Every setting as a COM-PORT-OPTION subnegotiation.
  Bytes requests() const;
  // Takes a server's subnegotiation; others are ignored.
  void take(const telnet::Command& command);

  // All settings that are waited for have been acknowledged.
  bool acknowledged() const;
  // The server applied a setting otherwise than asked (a baud rate its
  // device cannot do, flow control it keeps on).
  bool refused() const { return refused_; }

 private:
  struct Setting {
    std::uint8_t code;
    Bytes value;
    bool awaited;
    bool acknowledged = false;
  };
  Setting* answered(std::uint8_t code, ByteView value);

  std::array<Setting, 7> settings_;
  bool refused_ = false;
};

}  // namespace quenvaro::rfc2217
