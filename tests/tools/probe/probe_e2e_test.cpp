// SPDX-License-Identifier: MIT
// End to end: the probe (the client's protocol library) against the
// reference gateway server, each a real program with a real SQLite file.
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Admin({"account", "add", "--db", db_, "cafe_01", "secret1"}), 0); }

  int Admin(std::vector<std::string> args) {
    args.insert(args.begin(), GATEWAYD_BINARY);
    return test::RunProgram(args).exitCode;
  }
  void Set(const std::string& key, const std::string& value) {
    ASSERT_EQ(Admin({"set", "--db", db_, key, value}), 0);
  }
  std::string Status() { return test::RunProgram({GATEWAYD_BINARY, "status", "--db", db_}).output; }

  void StartServer(const std::vector<std::string>& extra = {}) {
    server_ = std::make_unique<test::GatewayServerProcess>(GATEWAYD_BINARY, db_, extra);
    ASSERT_NE(server_->port(), 0);
  }

  test::ProgramResult Probe(std::vector<std::string> args, const std::string& home = "home") {
    args.insert(args.begin(), PROBE_BINARY);
    return test::RunProgram(args, "",
                            {"YARRO_GATEWAY=" + server_->address(), "YARRO_HOME=" + (dir_ / home).string()});
  }

  test::TempDir dir_;
  std::string db_ = (dir_ / "gateway.db").string();
  std::unique_ptr<test::GatewayServerProcess> server_;
};

TEST_F(ProbeTest, FullSessionPrintsEveryEvent) {
  StartServer();
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1", "--keep-alive", "2", "--sign-out"});
  EXPECT_EQ(run.output,
            "signin result=0 ok\n"
            "version update=0 mandatory=0 argument=\n"
            "keepalive period=30\n"
            "keepalive period=30\n"
            "signout\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Status().find("session cafe_01"), std::string::npos);  // signed out
}

TEST_F(ProbeTest, PasswordFromStandardInput) {
  StartServer();
  const auto run = test::RunProgram({PROBE_BINARY, "--account", "cafe_01", "--password-stdin"}, "secret1\n",
                                    {"YARRO_GATEWAY=" + server_->address(), "YARRO_HOME=" + (dir_ / "h").string()});
  EXPECT_EQ(run.output.substr(0, 19), "signin result=0 ok\n");
  EXPECT_EQ(run.exitCode, 0);
}

// Each result code with the sign-in dialog's message, set up by the server's
// own admin commands.
struct ResultCase {
  const char* name;
  std::vector<std::vector<std::string>> setup;  // admin commands, --db added
  const char* account;
  const char* password;
  const char* expected;
  int exitCode;
};

void PrintTo(const ResultCase& row, std::ostream* os) { *os << row.name; }

class ProbeResultTest : public ProbeTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ProbeResultTest, ResultCodeAndMessage) {
  for (auto command : GetParam().setup) {
    command.insert(command.begin() + (command[0] == "account" ? 2 : 1), {"--db", db_});
    ASSERT_EQ(Admin(command), 0);
  }
  StartServer();
  const auto run = Probe({"--account", GetParam().account, "--password", GetParam().password});
  EXPECT_EQ(run.output, std::string(GetParam().expected) + "\n");
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ProbeResultTest,
    ::testing::Values(
        ResultCase{"SignedIn", {}, "cafe_01", "secret1", "signin result=0 ok\nversion update=0 mandatory=0 argument=", 0},
        ResultCase{"SignedInWithCode1", {{"set", "sign-in-result", "1"}}, "cafe_01", "secret1",
                   "signin result=1 ok\nversion update=0 mandatory=0 argument=", 0},
        ResultCase{"Maintenance", {{"set", "maintenance", "1"}}, "cafe_01", "secret1",
                   "signin result=2 服务器正在维护,暂不可用", 1},
        ResultCase{"VersionTooOld", {{"set", "min-version", "1.5"}}, "cafe_01", "secret1",
                   "signin result=3 客户端版本太低,服务器拒绝登录", 1},
        ResultCase{"Refused", {{"account", "refuse", "cafe_01"}}, "cafe_01", "secret1",
                   "signin result=4 发生了一个错误,服务器拒绝登录", 1},
        ResultCase{"Frozen", {{"account", "freeze", "cafe_01"}}, "cafe_01", "secret1",
                   "signin result=5 登录失败,您的帐号目前被冻结,如有疑问请发邮件到support@yarro-netbar.example反馈!", 1},
        ResultCase{"NoSuchAccount", {}, "nobody_9", "secret1", "signin result=241 用户名不存在，请重新输入！", 1},
        ResultCase{"OtherAddress", {{"account", "bind", "cafe_01", "10.1.2.3"}}, "cafe_01", "secret1",
                   "signin result=242 登录IP与注册IP不同，请使用注册IP登录", 1},
        ResultCase{"WrongPassword", {}, "cafe_01", "secret2", "signin result=244 密码不正确，请重新输入！", 1},
        ResultCase{"UnknownCode", {{"set", "sign-in-result", "99"}}, "cafe_01", "secret1",
                   "signin result=99 发生了一个错误,服务器拒绝登录", 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Each run leaves its session behind (no sign-out). A second run from the
// same YARRO_HOME is the same machine and takes the session over; one from
// another YARRO_HOME is another machine and is refused while it holds.
TEST_F(ProbeTest, SecondSignInTakesOverFromTheSameMachineOnly) {
  StartServer();
  ASSERT_EQ(Probe({"--account", "cafe_01", "--password", "secret1"}).exitCode, 0);
  EXPECT_EQ(Probe({"--account", "cafe_01", "--password", "secret1"}).output,
            "signin result=0 ok\nversion update=0 mandatory=0 argument=\n");
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1"}, "other");
  EXPECT_EQ(run.output, "signin result=243 您已经登录，请勿重复登录！\n");
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(ProbeTest, SecondSignInForcesTheFirstOutWhenSoConfigured) {
  Set("duplicate-sign-in", "kick");
  StartServer();
  auto first = std::async(std::launch::async,
                          [&] { return Probe({"--account", "cafe_01", "--password", "secret1", "--listen", "20"}); });
  ASSERT_TRUE(test::PollUntil([&] { return Status().find("session cafe_01") != std::string::npos; }));
  EXPECT_EQ(Probe({"--account", "cafe_01", "--password", "secret1"}, "other").exitCode, 0);
  const auto run = first.get();
  EXPECT_NE(run.output.find("forced-signout\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.exitCode, 0);
}

// The server's text is sent as it is; the client reads it as atol would.
struct PeriodCase {
  const char* name;
  const char* reply;
  const char* period;
};
void PrintTo(const PeriodCase& row, std::ostream* os) { *os << row.name; }

class KeepAlivePeriodTest : public ProbeTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(KeepAlivePeriodTest, PeriodRule) {
  Set("keepalive-period", GetParam().reply);
  StartServer();
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1", "--keep-alive", "1"});
  EXPECT_NE(run.output.find(std::string("keepalive period=") + GetParam().period + "\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, KeepAlivePeriodTest,
                         ::testing::Values(PeriodCase{"Thirty", "30", "30"}, PeriodCase{"AboveLimit", "300", "21"},
                                           PeriodCase{"Negative", "-5", "21"}, PeriodCase{"Zero", "0", "20"},
                                           PeriodCase{"Empty", "", "20"}, PeriodCase{"NoDigits", "soon", "20"},
                                           PeriodCase{"LeadingBlanks", "  45s", "45"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProbeTest, VersionNoticeCarriesArgumentAndMandatoryFlag) {
  Set("update-available", "1");
  Set("update-argument", "版本 1.5");
  Set("update-mandatory", "1");
  StartServer();
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1"});
  EXPECT_EQ(run.output, "signin result=0 ok\nversion update=1 mandatory=1 argument=版本 1.5\n");
}

// After the change the sign-out carries the new PasswordHash2 (the server
// ends the session only for the current hash), under the unchanged key.
TEST_F(ProbeTest, PasswordChangeAcceptedThenSignOutWithTheNewHash) {
  StartServer();
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1", "--change-password", "密码2026", "--sign-out"});
  EXPECT_EQ(run.output,
            "signin result=0 ok\n"
            "version update=0 mandatory=0 argument=\n"
            "password result=0 修改密码成功,请牢记您的新密码\n"
            "signout\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Status().find("session cafe_01"), std::string::npos);
  EXPECT_EQ(Probe({"--account", "cafe_01", "--password", "密码2026", "--sign-out"}).exitCode, 0);
}

// Neither password on the command line: the first line of the standard
// input is the password, the second the new one.
TEST_F(ProbeTest, PasswordChangeFromStandardInput) {
  StartServer();
  const auto run = test::RunProgram(
      {PROBE_BINARY, "--account", "cafe_01", "--password-stdin", "--new-password-stdin", "--sign-out"},
      "secret1\n密码2026\r\n", {"YARRO_GATEWAY=" + server_->address(), "YARRO_HOME=" + (dir_ / "h").string()});
  EXPECT_NE(run.output.find("password result=0 修改密码成功,请牢记您的新密码\nsignout\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Probe({"--account", "cafe_01", "--password", "密码2026", "--sign-out"}).exitCode, 0);
}

TEST_F(ProbeTest, PasswordChangeRefusedWithAndWithoutMessage) {
  StartServer();
  // The server refuses a new password equal to the current one.
  auto run = Probe({"--account", "cafe_01", "--password", "secret1", "--change-password", "secret1", "--sign-out"});
  EXPECT_NE(run.output.find("password result=1 修改密码失败,请重试\nsignout\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.exitCode, 1);
  Set("password-refusal", "新密码不能与旧密码相同");
  run = Probe({"--account", "cafe_01", "--password", "secret1", "--change-password", "secret1", "--sign-out"});
  EXPECT_NE(run.output.find("password result=1 新密码不能与旧密码相同\n"), std::string::npos) << run.output;
}

// The server sends the message three times at once under one number: the
// client shows it once and acknowledges it once.
TEST_F(ProbeTest, SystemMessageDeliveredAndAcknowledgedOnce) {
  StartServer();
  ASSERT_EQ(Admin({"push", "--db", db_, "--account", "cafe_01", "--title", "通知", "--content", "今晚维护",
                   "--link", "http://portal.example/n/1", "--repeat", "3"}),
            0);
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1", "--listen", "3", "--sign-out"});
  EXPECT_EQ(run.output,
            "signin result=0 ok\n"
            "version update=0 mandatory=0 argument=\n"
            "message id=1 kind=1 title=通知 content=今晚维护 link=http://portal.example/n/1\n"
            "signout\n");
  EXPECT_EQ(run.exitCode, 0);
  const std::string status = Status();
  EXPECT_TRUE(std::regex_search(status, std::regex("push 1 account=cafe_01 command=5 state=acked sends=\\d+ acks=1")))
      << status;
}

TEST_F(ProbeTest, MessageOfKind2IsNeitherShownNorAcknowledged) {
  StartServer();
  ASSERT_EQ(Admin({"push", "--db", db_, "--account", "cafe_01", "--title", "t", "--content", "c", "--kind", "2"}), 0);
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1", "--listen", "2"});
  EXPECT_EQ(run.output, "signin result=0 ok\nversion update=0 mandatory=0 argument=\n");
  const std::string status = Status();
  EXPECT_TRUE(std::regex_search(status, std::regex("push 1 account=cafe_01 command=5 state=\\w+ sends=[1-9]\\d* acks=0")))
      << status;
}

TEST_F(ProbeTest, KickEndsTheSession) {
  StartServer();
  auto probe = std::async(std::launch::async,
                          [&] { return Probe({"--account", "cafe_01", "--password", "secret1", "--listen", "20"}); });
  ASSERT_TRUE(test::PollUntil([&] { return Status().find("session cafe_01") != std::string::npos; }));
  ASSERT_EQ(Admin({"kick", "--db", db_, "--account", "cafe_01"}), 0);
  const auto run = probe.get();
  EXPECT_EQ(run.output, "signin result=0 ok\nversion update=0 mandatory=0 argument=\nforced-signout\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(test::PollUntil([&] { return Status().find("command=7 state=acked") != std::string::npos; }));
}

// Every second datagram is dropped: the session still completes, by
// retransmission alone.
TEST_F(ProbeTest, RetransmissionGetsThroughADroppingServer) {
  StartServer({"--drop", "50"});
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1", "--keep-alive", "3", "--sign-out"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("signout\n"), std::string::npos);
}

TEST_F(ProbeTest, SilentServerTimesOut) {
  StartServer({"--drop", "100"});
  const auto run = Probe({"--account", "cafe_01", "--password", "secret1"});
  EXPECT_EQ(run.output, "timeout signin\n");
  EXPECT_EQ(run.exitCode, 2);
}

TEST_F(ProbeTest, ClosedPortOrUnknownHostIsAConnectionFailure) {
  StartServer();
  server_->Stop();  // its port now answers with port-unreachable
  EXPECT_EQ(Probe({"--account", "cafe_01", "--password", "secret1"}).output, "closed signin\n");
  const auto run = test::RunProgram({PROBE_BINARY, "--account", "cafe_01", "--password", "secret1"}, "",
                                    {"YARRO_GATEWAY=no-such-host.invalid", "YARRO_HOME=" + (dir_ / "h").string()});
  EXPECT_EQ(run.output, "closed signin\n");
  EXPECT_EQ(run.exitCode, 2);
}

// The machine id is made on the first run and sent unchanged after; a
// damaged stored value sends zeros.
TEST_F(ProbeTest, MachineIdStableAcrossRuns) {
  StartServer();
  const std::regex machine("session cafe_01 \\S+ machine=([0-9a-f]{32})");
  std::smatch first, second;
  ASSERT_EQ(Probe({"--account", "cafe_01", "--password", "secret1"}).exitCode, 0);
  std::string status = Status();
  ASSERT_TRUE(std::regex_search(status, first, machine)) << status;
  const std::string firstId = first[1];
  EXPECT_NE(firstId, std::string(32, '0'));
  server_->Stop();
  StartServer();
  ASSERT_EQ(Probe({"--account", "cafe_01", "--password", "secret1"}).exitCode, 0);
  status = Status();
  ASSERT_TRUE(std::regex_search(status, second, machine)) << status;
  EXPECT_EQ(second[1], firstId);
}

TEST_F(ProbeTest, DamagedMachineIdSendsZeros) {
  {
    test::ScopedHome home(dir_ / "damaged");
    auto key = RegistryKey::Create("SOFTWARE\\Yarro\\");
    ASSERT_TRUE(key);
    const std::uint8_t shortValue[19] = {1, 2, 3};
    ASSERT_TRUE(key->SetBinary("", shortValue, sizeof shortValue));
  }
  StartServer();
  ASSERT_EQ(Probe({"--account", "cafe_01", "--password", "secret1"}, "damaged").exitCode, 0);
  EXPECT_NE(Status().find("machine=" + std::string(32, '0')), std::string::npos) << Status();
}

TEST_F(ProbeTest, UsageErrors) {
  EXPECT_EQ(test::RunProgram({PROBE_BINARY, "--password", "x"}).exitCode, 64);
  EXPECT_EQ(test::RunProgram({PROBE_BINARY, "--account", "a"}).exitCode, 64);
  EXPECT_EQ(test::RunProgram({PROBE_BINARY, "--account", "a", "--password", "x", "--keep-alive", "-1"}).exitCode, 64);
  EXPECT_EQ(test::RunProgram({PROBE_BINARY, "--account", "a", "--password", "x", "--change-password", "y",
                              "--new-password-stdin"})
                .exitCode,
            64);
}

}  // namespace
}  // namespace yarro
