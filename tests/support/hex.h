// "AA 01 00 01" -> bytes, so that tests and their tables read like the line.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "protocol/protocol.h"

namespace quenvaro::testing {

inline Bytes hex(std::string_view text) {
  Bytes out;
  std::istringstream in{std::string(text)};
  unsigned value = 0;
  while (in >> std::hex >> value) out.push_back(static_cast<std::uint8_t>(value));
  return out;
}

}  // namespace quenvaro::testing
