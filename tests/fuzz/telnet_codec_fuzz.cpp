// Fuzz target for the telnet layer of the RFC 2217 port. The input's first
// byte picks a mode:
//   arbitrary  - any bytes, decoded whole and in pieces of any size: the
//                same data and commands either way, never more data than
//                input, no subnegotiation past its cap, no crash;
//   structured - data and commands of every kind, encoded, then decoded in
//                pieces of any size: exactly the data and the commands come
//                back, in order.
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

#include "link/telnet_codec.h"

namespace quenvaro::telnet {
namespace {

using testing::FuzzInput;

[[noreturn]] void violated(const char* property, ByteView stream) {
  std::fprintf(stderr, "property violated: %s\nstream: %s\n", property, hex_bytes(stream).c_str());
  std::abort();
}

void append(Decoded& into, Decoded from) {
  into.data.insert(into.data.end(), from.data.begin(), from.data.end());
  into.commands.insert(into.commands.end(), std::make_move_iterator(from.commands.begin()),
                       std::make_move_iterator(from.commands.end()));
}

// Decodes `stream` in pieces whose sizes the input picks.
Decoded decode_in_pieces(ByteView stream, FuzzInput& in) {
  Codec codec;
  Decoded out;
  std::size_t pos = 0;
  while (pos < stream.size()) {
    const std::size_t piece = std::min<std::size_t>(in.next() % 8 + 1, stream.size() - pos);
    append(out, codec.decode(stream.subspan(pos, piece)));
    pos += piece;
  }
  return out;
}

Command any_command(FuzzInput& in) {
  switch (in.next() % 3) {
    case 0:
      return {
          Command::Kind::Option, static_cast<std::uint8_t>(WILL + in.next() % 4), in.next(), {}};
    case 1: {
      Command sub{Command::Kind::Subnegotiation, SB, in.next(), Bytes(in.next() % 16)};
      for (std::uint8_t& b : sub.payload) b = in.next();
      return sub;
    }
    default:  // NOP, GA, BRK, ...: the two-byte commands below SB
      return {Command::Kind::Other, static_cast<std::uint8_t>(SE + in.next() % 10), 0, {}};
  }
}

void structured(FuzzInput& in) {
  Bytes stream;
  Decoded expected;
  while (in.remaining() > 1) {
    if (in.next() % 2 == 0) {
      Bytes data(in.next() % 8 + 1);
      for (std::uint8_t& b : data) b = in.next() % 3 == 0 ? IAC : in.next();
      const Bytes encoded = encode_data(data);
      stream.insert(stream.end(), encoded.begin(), encoded.end());
      expected.data.insert(expected.data.end(), data.begin(), data.end());
    } else {
      Command command = any_command(in);
      const Bytes encoded = encode(command);
      stream.insert(stream.end(), encoded.begin(), encoded.end());
      expected.commands.push_back(std::move(command));
    }
  }
  const Decoded got = decode_in_pieces(stream, in);
  if (got.data != expected.data) violated("data round trip", stream);
  if (got.commands != expected.commands) violated("command round trip", stream);
}

void arbitrary(FuzzInput& in, ByteView stream) {
  const Decoded whole = Codec().decode(stream);
  const Decoded pieces = decode_in_pieces(stream, in);
  if (whole.data != pieces.data || whole.commands != pieces.commands) {
    violated("the same result in any split", stream);
  }
  if (whole.data.size() > stream.size()) violated("no more data than input", stream);
  for (const Command& c : whole.commands) {
    if (c.payload.size() > Codec::MAX_PAYLOAD) violated("subnegotiation within its cap", stream);
  }
}

}  // namespace
}  // namespace quenvaro::telnet

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenvaro;
  testing::FuzzInput in(data, size);
  if (in.next() % 2 == 1) {
    telnet::structured(in);
  } else {
    // The same bytes are the stream and, read again from the start, the splits.
    testing::FuzzInput splits(data, size);
    telnet::arbitrary(splits, ByteView(data, size));
  }
  return 0;
}
