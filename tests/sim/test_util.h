// Helpers for the simulator's table-driven tests.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "protocol/protocol.h"

namespace quenvaro::sim::testing {

// "AA 01 00 01" -> bytes, so that the tables read like the line.
inline Bytes hex(std::string_view text) {
  Bytes out;
  std::istringstream in{std::string(text)};
  unsigned value = 0;
  while (in >> std::hex >> value) out.push_back(static_cast<std::uint8_t>(value));
  return out;
}

// Names each case of a parameterised test after its `name` field.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};

}  // namespace quenvaro::sim::testing
