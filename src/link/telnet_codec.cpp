/*
 * Decodes a Telnet byte stream into plain data and commands with a byte-at-a-time state machine.
 * Its state persists between decode() calls, so a command split across two reads is finished by
 * the next. It also encodes data, options and subnegotiations with IAC doubled.
 */
#include "link/telnet_codec.h"

namespace quenvaro::telnet {

Decoded Codec::decode(ByteView bytes) {
  Decoded out;
  out.data.reserve(bytes.size());
  for (const std::uint8_t b : bytes) on_byte(b, out);
  return out;
}

void Codec::on_byte(std::uint8_t b, Decoded& out) {
  switch (state_) {
    case State::Data:
      if (b == IAC) {
        state_ = State::Iac;
      } else {
        out.data.push_back(b);
      }
      return;
    case State::Iac:
      after_iac(b, out);
      return;
    case State::Verb:
      // The byte after a verb is its option, giving one Option command.
      out.commands.push_back({Command::Kind::Option, verb_, b, {}});
      state_ = State::Data;
      return;
    case State::SbOption:
      sub_ = {Command::Kind::Subnegotiation, SB, b, {}};
      state_ = State::Sb;
      return;
    case State::Sb:
      if (b == IAC) {
        state_ = State::SbIac;
      } else if (sub_.payload.size() < MAX_PAYLOAD) {
        sub_.payload.push_back(b);
      }
      return;
    case State::SbIac:
      if (b == IAC) {
        // IAC IAC inside a subnegotiation is one literal 255 in the payload.
        if (sub_.payload.size() < MAX_PAYLOAD) sub_.payload.push_back(IAC);
        state_ = State::Sb;
        return;
      }
      // IAC SE ends it; any other command after IAC ends it as well (a
      // peer that forgot the SE), and is then taken as that command.
      out.commands.push_back(std::move(sub_));
      sub_ = {};
      if (b == SE) {
        state_ = State::Data;
      } else {
        after_iac(b, out);
      }
      return;
  }
}

void Codec::after_iac(std::uint8_t b, Decoded& out) {
  if (b == IAC) {
    out.data.push_back(IAC);
    state_ = State::Data;
  } else if (b >= WILL) {
    verb_ = b;
    state_ = State::Verb;
  } else if (b == SB) {
    state_ = State::SbOption;
  } else {
    // Any other command, such as NOP or GA, stands alone, with its command byte kept in verb.
    out.commands.push_back({Command::Kind::Other, b, 0, {}});
    state_ = State::Data;
  }
}

Bytes encode_data(ByteView data) {
  Bytes out;
  out.reserve(data.size() + 4);
  for (const std::uint8_t b : data) {
    out.push_back(b);
    // Doubled so the peer reads it as data: {1, 255} goes out as {1, 255, 255}.
    if (b == IAC) out.push_back(IAC);
  }
  return out;
}

Bytes encode_option(std::uint8_t verb, std::uint8_t option) { return {IAC, verb, option}; }

Bytes encode_subnegotiation(std::uint8_t option, ByteView payload) {
  Bytes out{IAC, SB, option};
  const Bytes escaped = encode_data(payload);
  out.insert(out.end(), escaped.begin(), escaped.end());
  out.insert(out.end(), {IAC, SE});
  return out;
}

Bytes encode(const Command& command) {
  switch (command.kind) {
    case Command::Kind::Option:
      return encode_option(command.verb, command.option);
    case Command::Kind::Subnegotiation:
      return encode_subnegotiation(command.option, command.payload);
    case Command::Kind::Other:
      break;
  }
  // Other commands go out as IAC plus the byte that decode kept in verb.
  return {IAC, command.verb};
}

}  // namespace quenvaro::telnet
