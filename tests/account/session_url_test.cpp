// SPDX-License-Identifier: MIT
#include "account/session_url.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "protocol/gateway_session.h"
#include "resources/client/client_strings.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_test_peer.h"

namespace yarro {
namespace {

// One row per case: the address template, the channel key, the account and the exact address
// expected back.
struct ParameterCase {
  const char* name;
  const char* address;
  // Rows list fewer than 16 bytes, and aggregate initialisation fills the rest with zeros. At most
  // the first 8 bytes reach the address: "ABCDEFGH" from a 16-letter key.
  std::uint8_t key[16];
  const char* account;
  const char* expected;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
void PrintTo(const ParameterCase& row, std::ostream* out) { *out << row.name; }

class SessionParameters : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(SessionParameters, Appended) {
  const ParameterCase& c = GetParam();
  // Only the first "%s" is replaced. It becomes "?key=…&user=…", or "&key=…" when the address
  // already has a '?', with nothing escaped.
  EXPECT_EQ(WithSessionParameters(c.address, c.key, c.account), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SessionParameters,
    ::testing::Values(
        ParameterCase{"KeyWithZeroFirstByte", "http://p/gateway/index.shtml%s",
                      {0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "cafe_01",
                      "http://p/gateway/index.shtml?key=&user=cafe_01"},
        ParameterCase{"KeyWithoutZeroInFirst8", "http://p/gateway/index.shtml%s",
                      {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}, "cafe_01",
                      "http://p/gateway/index.shtml?key=ABCDEFGH&user=cafe_01"},
        ParameterCase{"KeyEndsAtItsFirstZero", "http://p/i%s", {'x', 'y', 0, 'z'}, "u",
                      "http://p/i?key=xy&user=u"},
        ParameterCase{"AddressWithQuestionMarkGetsAmpersand", "http://p/i.shtml?a=1%s",
                      {'k', '1', 0}, "u", "http://p/i.shtml?a=1&key=k1&user=u"},
        ParameterCase{"NotEscaped", "http://p/i%s", {'a', '&', '#', ' ', 0}, "x y",
                      "http://p/i?key=a&# &user=x y"},
        ParameterCase{"WithoutPercentSUnchanged", "http://p/gateway/help.shtml", {'k', 0}, "u",
                      "http://p/gateway/help.shtml"},
        ParameterCase{"OtherPercentSignsStay", "http://p/a%20b%s%d", {'k', 0}, "u",
                      "http://p/a%20b?key=k&user=u%d"}),
    [](const auto& row) { return std::string(row.param.name); });

// YARRO_PORTAL_URL supplies the host part. It is unset at the end so later tests do not inherit
// it.
TEST(AppendSessionParameters, ReadsTheSessionsChannelKey) {
  ::setenv("YARRO_PORTAL_URL", "http://127.0.0.1:8080", 1);
  // With no sign-in, the account is empty, so the address ends in "user=".
  GatewaySession session;  // no account before a sign-in
  const std::uint8_t key[16] = {'S', 'E', 'S', 'S', 'I', 'O', 'N', 'K', 'E', 'Y'};
  session.Channel().SetKey(key);
  // Only the first id's address gets key and user; the other two come back as the bare portal
  // pages.
  EXPECT_EQ(AppendSessionParameters(106, session, ClientStrings()),
            "http://127.0.0.1:8080/gateway/index.shtml?key=SESSIONK&user=");
  EXPECT_EQ(AppendSessionParameters(108, session, ClientStrings()), "http://127.0.0.1:8080/gateway/help.shtml");
  EXPECT_EQ(AppendSessionParameters(109, session, ClientStrings()), "http://127.0.0.1:8080/gateway/notice.shtml");
  ::unsetenv("YARRO_PORTAL_URL");
}

TEST(AppendSessionParameters, CarriesTheSignedInAccount) {
  test::TempDir home;
  test::ScopedHome scopedHome(home.path());
  // StartSignIn needs a reachable gateway. The peer only receives; the account is recorded without
  // any reply.
  test::UdpTestPeer gateway;  // takes the sign-in datagram; no answer is needed
  const std::string where = "127.0.0.1:" + std::to_string(gateway.Address().port);
  ::setenv("YARRO_GATEWAY", where.c_str(), 1);
  ::setenv("YARRO_PORTAL_URL", "http://portal.test", 1);
  {
    GatewaySession session;
    // A nonzero return means the attempt started and the session now holds "cafe_01".
    ASSERT_NE(session.StartSignIn(0, "cafe_01", "secret99", 8, nullptr), 0u);
    // What the sign-in dialog installs from a successful reply.
    const std::uint8_t sessionKey[16] = {'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p'};
    // The key is set after the sign-in starts, so the address carries this key and not one left by
    // StartSignIn.
    session.Channel().SetKey(sessionKey);
    EXPECT_EQ(AppendSessionParameters(106, session, ClientStrings()),
              "http://portal.test/gateway/index.shtml?key=qwertyui&user=cafe_01");
  }
  ::unsetenv("YARRO_PORTAL_URL");
  ::unsetenv("YARRO_GATEWAY");
}

TEST(AddressToUrl, KeepsAsciiAndEncodesOtherBytes) {
  EXPECT_EQ(AddressToUrl("http://p/i?key=ab&user=u").toString(), QStringLiteral("http://p/i?key=ab&user=u"));
  // Bytes outside ASCII, here 0xC8 and 0x01, are percent-encoded by toEncoded(), while the ASCII
  // parts stay as written.
  EXPECT_EQ(AddressToUrl(std::string("http://p/i?key=\xC8\x01&user=u")).toEncoded(),
            QByteArray("http://p/i?key=%C8%01&user=u"));
}

}  // namespace
}  // namespace yarro
