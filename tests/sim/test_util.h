// Helpers for the simulator's table-driven tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "protocol/protocol.h"
#include "support/hex.h"

namespace quenvaro::sim::testing {

using quenvaro::testing::hex;

// Names each case of a parameterised test after its `name` field.
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};

}  // namespace quenvaro::sim::testing
