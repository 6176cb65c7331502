/*
 * Carries out the client side of telnet option negotiation and RFC 2217 line settings.
 * TelnetOptions sends a request for each option not yet asked for, then answers the server's
 * DO/DONT/WILL/WONT without echoing replies to its own requests. LineSettings sends the baud, data
 * size, parity, stop size and three SET-CONTROL subnegotiations. It then matches the server's
 * answer codes against them and flags any setting the server answered with another value. The line
 * is ready once every awaited setting has been answered.
 */
#include "link/rfc2217.h"

#include <algorithm>

namespace quenvaro::rfc2217 {

namespace {

using telnet::DO;
using telnet::DONT;
using telnet::WILL;
using telnet::WONT;

// COM-PORT-OPTION commands, client to server.
constexpr std::uint8_t SET_BAUDRATE = 1;
constexpr std::uint8_t SET_DATASIZE = 2;
constexpr std::uint8_t SET_PARITY = 3;
constexpr std::uint8_t SET_STOPSIZE = 4;
constexpr std::uint8_t SET_CONTROL = 5;

constexpr std::uint8_t PARITY_NONE = 1;
constexpr std::uint8_t STOPSIZE_1 = 1;
constexpr std::uint8_t FLOW_NONE = 1;
constexpr std::uint8_t DTR_ON = 8;
constexpr std::uint8_t RTS_ON = 11;
// SET-CONTROL values that answer a flow-control request (none, XON/XOFF,
// hardware); the others belong to DTR, RTS, BREAK and inbound flow control.
constexpr std::uint8_t FLOW_LAST = 3;

}  // namespace

// Options are keyed by code and side together, so the same code can appear once for our side and
// once for theirs.
TelnetOptions::Option* TelnetOptions::find(std::uint8_t code, bool local) {
  const auto found = std::find_if(options_.begin(), options_.end(), [&](const Option& o) {
    return o.code == code && o.local == local;
  });
  return found != options_.end() ? &*found : nullptr;
}

Bytes TelnetOptions::requests() {
  Bytes out;
  for (Option& o : options_) {
    // Only options in No are requested, and they move to WantYes, so a second call sends nothing
    // for them.
    if (o.state != State::No) continue;
    o.state = State::WantYes;
    const Bytes request = telnet::encode_option(o.local ? WILL : DO, o.code);
    out.insert(out.end(), request.begin(), request.end());
  }
  return out;
}

Bytes TelnetOptions::answer(const telnet::Command& command) {
  if (command.kind != telnet::Command::Kind::Option) return {};
  const bool enable = command.verb == DO || command.verb == WILL;
  // DO and DONT are about our side of an option, WILL and WONT about theirs.
  const bool local = command.verb == DO || command.verb == DONT;
  const std::uint8_t yes = local ? WILL : DO;
  const std::uint8_t no = local ? WONT : DONT;
  Option* option = find(command.option, local);
  // For an option we do not hold, a request to enable is refused and a request to disable needs no
  // reply.
  if (option == nullptr) return enable ? telnet::encode_option(no, command.option) : Bytes{};
  // This flag is never cleared here; a later DO or WILL for the option does not reset it.
  if (option->code == COM_PORT_OPTION && !enable) com_port_refused_ = true;
  const State before = option->state;
  option->state = enable ? State::Yes : State::No;
  // An answer to our own request, or a state we are already in, needs none.
  if (before == State::WantYes || before == option->state) return {};
  return telnet::encode_option(enable ? yes : no, command.option);
}

// The baud goes out big-endian in four bytes: 115200 is 0x0001C200, so its bytes are 00 01 C2 00.
// The three SET-CONTROL entries are not awaited, so acknowledged() does not wait on them.
LineSettings::LineSettings(std::uint32_t baud)
    : settings_{{{SET_BAUDRATE,
                  {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                   static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)},
                  true},
                 {SET_DATASIZE, {8}, true},
                 {SET_PARITY, {PARITY_NONE}, true},
                 {SET_STOPSIZE, {STOPSIZE_1}, true},
                 {SET_CONTROL, {FLOW_NONE}, false},
                 {SET_CONTROL, {DTR_ON}, false},
                 {SET_CONTROL, {RTS_ON}, false}}} {}

Bytes LineSettings::requests() const {
  Bytes out;
  for (const Setting& s : settings_) {
    Bytes payload{s.code};
    payload.insert(payload.end(), s.value.begin(), s.value.end());
    const Bytes sub = telnet::encode_subnegotiation(COM_PORT_OPTION, payload);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

LineSettings::Setting* LineSettings::answered(std::uint8_t code, ByteView value) {
  for (Setting& s : settings_) {
    if (s.code != code) continue;
    // SET-CONTROL is asked three times; only the flow-control answer is ours to check.
    if (code == SET_CONTROL && (value.size() != 1 || value[0] == 0 || value[0] > FLOW_LAST)) {
      return nullptr;
    }
    // The first setting with this code is returned; for SET-CONTROL that is the flow-control
    // entry, since it comes first in the list.
    return &s;
  }
  return nullptr;
}

void LineSettings::take(const telnet::Command& command) {
  if (command.kind != telnet::Command::Kind::Subnegotiation || command.option != COM_PORT_OPTION ||
      command.payload.empty() || command.payload[0] <= SERVER_OFFSET) {
    return;
  }
  const ByteView value = ByteView(command.payload).subspan(1);
  Setting* setting = answered(static_cast<std::uint8_t>(command.payload[0] - SERVER_OFFSET), value);
  if (setting == nullptr) return;
  setting->acknowledged = true;
  // A setting answered with a different value still counts as acknowledged but marks the whole
  // line as refused.
  if (!std::equal(value.begin(), value.end(), setting->value.begin(), setting->value.end())) {
    refused_ = true;
  }
}

bool LineSettings::acknowledged() const {
  // Settings with awaited set to false pass at once; the rest must each have had a matching
  // answer.
  return std::all_of(settings_.begin(), settings_.end(),
                     [](const Setting& s) { return !s.awaited || s.acknowledged; });
}

}  // namespace quenvaro::rfc2217
