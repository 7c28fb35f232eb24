// SPDX-License-Identifier: MIT
#include "platform/builtin_settings.h"

#include <gtest/gtest.h>

namespace yarro {
namespace {

// When ok is false, the host and port in a row are never compared.
struct AddressCase {
  const char* text;
  bool ok;
  const char* host;
  unsigned port;
};

class ParseGatewayAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ParseGatewayAddressTest, ReadsHostAndPort) {
  const AddressCase& c = GetParam();
  const auto parsed = ParseGatewayAddress(c.text);
  // Presence of a result is asserted first, so the host and port are only read from a value that
  // exists.
  ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
  if (c.ok) {
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
  }
}

// Without a port the parser gives port 10000; 65535 is accepted, while 0, 65536, an empty port,
// trailing letters, an empty host and an empty string are all rejected.
INSTANTIATE_TEST_SUITE_P(Table, ParseGatewayAddressTest,
                         ::testing::Values(AddressCase{"127.0.0.1", true, "127.0.0.1", 10000},
                                           AddressCase{"localhost:4000", true, "localhost", 4000},
                                           AddressCase{"h:65535", true, "h", 65535},
                                           AddressCase{"h:0", false, "", 0},
                                           AddressCase{"h:65536", false, "", 0},
                                           AddressCase{"h:", false, "", 0},
                                           AddressCase{"h:12x", false, "", 0},
                                           AddressCase{":10000", false, "", 0},
                                           AddressCase{"", false, "", 0}));

// YARRO_GATEWAY replaces the built-in setting, and a malformed value yields the host "invalid.", a
// name reserved so that it never resolves.
TEST(GatewaySettingTest, EnvironmentOverridesAndMalformedNeverResolves) {
  ::setenv("YARRO_GATEWAY", "127.0.0.1:4321", 1);
  EXPECT_EQ(GatewaySetting().host, "127.0.0.1");
  EXPECT_EQ(GatewaySetting().port, 4321);
  ::setenv("YARRO_GATEWAY", "127.0.0.1:notaport", 1);
  EXPECT_EQ(GatewaySetting().host, "invalid.");
  ::unsetenv("YARRO_GATEWAY");
  // With the variable unset again, the port falls back to kDefaultGatewayPort.
  EXPECT_EQ(GatewaySetting().port, kDefaultGatewayPort);
}

}  // namespace
}  // namespace yarro
