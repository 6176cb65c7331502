#include <gtest/gtest.h>

#include "link/network_address.h"

namespace quenvaro {
namespace {

using Protocol = NetworkAddress::Protocol;

TEST(NetworkAddress, ReadsBothSchemesAndRefusesMalformedNames) {
  struct Case {
    const char* name;
    std::optional<NetworkAddress> address;
  };
  // For "[::1]:4001" the host loses its brackets while host_port keeps them; an unbracketed IPv6
  // host such as "::1:4001" is refused.
  const std::vector<Case> cases = {
      {"rfc2217://127.0.0.1:4001",
       NetworkAddress{Protocol::Rfc2217, "127.0.0.1", "4001", "127.0.0.1:4001"}},
      {"socket://robot.local:2000",
       NetworkAddress{Protocol::Raw, "robot.local", "2000", "robot.local:2000"}},
      {"rfc2217://[::1]:4001", NetworkAddress{Protocol::Rfc2217, "::1", "4001", "[::1]:4001"}},
      {"RFC2217://robot:1", NetworkAddress{Protocol::Rfc2217, "robot", "1", "robot:1"}},
      {"Socket://robot:65535", NetworkAddress{Protocol::Raw, "robot", "65535", "robot:65535"}},
      {"rfc2217://127.0.0.1", std::nullopt},
      {"rfc2217://:4001", std::nullopt},
      {"socket://::1:4001", std::nullopt},
      {"socket://host:40x1", std::nullopt},
      {"socket://host:123456", std::nullopt},
      {"rfc2217://127.0.0.1:69547", std::nullopt},  // not 69547 - 65536
      {"rfc2217://127.0.0.1:65536", std::nullopt},
      {"rfc2217://127.0.0.1:0", std::nullopt},
      {"rfc2217://127.0.0.1:", std::nullopt},
      {"socket://host:-1", std::nullopt},
      {"socket://host:+1", std::nullopt},
      {"/dev/ttyUSB0", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<NetworkAddress> got = parse_network_address(c.name);
    // ASSERT rather than EXPECT, so that a case expecting no address never has c.address
    // dereferenced below.
    ASSERT_EQ(got.has_value(), c.address.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->protocol, c.address->protocol) << c.name;
    EXPECT_EQ(got->host, c.address->host) << c.name;
    EXPECT_EQ(got->port, c.address->port) << c.name;
    EXPECT_EQ(got->host_port, c.address->host_port) << c.name;
  }
  // Names without a port pass here though parse_network_address refuses them: only the scheme
  // decides.
  EXPECT_TRUE(is_network_port_name("socket://host"));
  EXPECT_TRUE(is_network_port_name("RFC2217://host"));
  EXPECT_FALSE(is_network_port_name("/dev/ttyS0"));
}

}  // namespace
}  // namespace quenvaro
