// The client's side of the negotiation: what it asks for, how it answers the
// server without looping, and how it reads the server's acknowledgements.
#include <gtest/gtest.h>

#include "link/rfc2217.h"

namespace quenvaro::rfc2217 {
namespace {

using telnet::Command;
using telnet::DO;
using telnet::DONT;
using telnet::IAC;
using telnet::SB;
using telnet::WILL;
using telnet::WONT;

Command option(std::uint8_t verb, std::uint8_t code) {
  return {Command::Kind::Option, verb, code, {}};
}
Command server_says(Bytes payload) {
  return {Command::Kind::Subnegotiation, SB, COM_PORT_OPTION, std::move(payload)};
}

TEST(TelnetOptions, AsksOnceAndAnswersOnlyChanges) {
  TelnetOptions options;
  EXPECT_EQ(options.requests(),
            (Bytes{IAC, WILL, 44, IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 3, IAC, DO, 3}));
  EXPECT_TRUE(options.requests().empty());

  struct Case {
    Command heard;
    Bytes answer;
  };
  const std::vector<Case> cases = {
      {option(DO, COM_PORT_OPTION), {}},                // the answer to our WILL
      {option(WILL, BINARY), {}},                       // to our DO
      {option(WILL, BINARY), {}},                       // already so: no loop
      {option(WILL, 1), {IAC, DONT, 1}},                // ECHO: refused
      {option(DO, 24), {IAC, WONT, 24}},                // TERMINAL-TYPE: refused
      {option(WONT, 1), {}},                            // already off
      {option(DONT, SUPPRESS_GO_AHEAD), {}},            // refuses our request: no answer
      {option(DO, SUPPRESS_GO_AHEAD), {IAC, WILL, 3}},  // asks again later: agreed
      {option(WONT, BINARY), {IAC, DONT, 0}},           // switched off: acknowledged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(options.answer(c.heard), c.answer)
        << "verb " << int(c.heard.verb) << " option " << int(c.heard.option);
  }
  EXPECT_TRUE(options.com_port_agreed());
  EXPECT_FALSE(options.com_port_refused());
}

TEST(TelnetOptions, NotesAServerThatRefusesComPortControl) {
  TelnetOptions options;
  options.requests();
  options.answer(option(DONT, COM_PORT_OPTION));
  EXPECT_TRUE(options.com_port_refused());
  EXPECT_FALSE(options.com_port_agreed());
}

TEST(LineSettings, AsksForTheLineAndWaitsForTheFourAnswersOnly) {
  LineSettings line(115200);
  const std::vector<Bytes> asked = {
      {1, 0x00, 0x01, 0xC2, 0x00},  // 115200 baud
      {2, 8},                       // data bits
      {3, 1},                       // no parity
      {4, 1},                       // 1 stop bit
      {5, 1},                       // no flow control
      {5, 8},                       // DTR on
      {5, 11},                      // RTS on
  };
  Bytes expected;
  for (const Bytes& payload : asked) {
    const Bytes sub = telnet::encode_subnegotiation(COM_PORT_OPTION, payload);
    expected.insert(expected.end(), sub.begin(), sub.end());
  }
  EXPECT_EQ(line.requests(), expected);
  for (Bytes ack : {Bytes{101, 0x00, 0x01, 0xC2, 0x00}, Bytes{102, 8}, Bytes{103, 1}}) {
    line.take(server_says(std::move(ack)));
    EXPECT_FALSE(line.acknowledged());
  }
  line.take(server_says({107, 0x00}));  // NOTIFY-MODEMSTATE: not an answer
  EXPECT_FALSE(line.acknowledged());
  line.take(server_says({104, 1}));
  EXPECT_TRUE(line.acknowledged());  // without the control answers
  line.take(server_says({105, 9}));  // DTR off: not checked
  EXPECT_FALSE(line.refused());
}

TEST(LineSettings, ARateOrFlowControlOtherThanAskedIsRefused) {
  for (Bytes ack : {Bytes{101, 0x00, 0x00, 0x25, 0x80}, Bytes{103, 2}, Bytes{105, 3}}) {
    LineSettings line(115200);
    line.take(server_says(ack));
    EXPECT_TRUE(line.refused()) << int(ack[0]);
  }
}

}  // namespace
}  // namespace quenvaro::rfc2217
