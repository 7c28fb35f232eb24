// SPDX-License-Identifier: MIT
// The reference gateway server as a program, spoken to with raw datagrams.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <functional>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "protocol/byte_order.h"
#include "protocol/cipher.h"
#include "protocol/md5.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tools/gatewayd/gateway_database.h"

namespace yarro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A client made of bare datagrams, on its own socket.
class RawClient {
 public:
  // `firstSequence`: the number of the first request, as a client that goes
  // on from a new socket continues its numbering.
  explicit RawClient(std::uint16_t port, std::uint16_t firstSequence = 100) : next_(firstSequence) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server);
  }
  ~RawClient() { ::close(fd_); }

  void Send(const Bytes& datagram) { (void)!::send(fd_, datagram.data(), datagram.size(), 0); }

  // The next datagram within `waitMs`, empty if none.
  Bytes Receive(int waitMs = 3000) {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, waitMs) <= 0) return {};
    Bytes buffer(5120);
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
  }

  static Bytes Datagram(std::uint16_t command, std::uint16_t sequence, const std::string& account, const Bytes& body) {
    Bytes out(25 + body.size() + 1, 0);
    out[0] = 0x02;
    out[1] = 1;
    out[2] = 4;
    WriteBig16(command, &out[3]);
    WriteBig16(sequence, &out[5]);
    std::memcpy(&out[7], account.data(), std::min<std::size_t>(account.size(), 16));
    WriteBig16(static_cast<std::uint16_t>(out.size()), &out[23]);
    std::copy(body.begin(), body.end(), out.begin() + 25);
    out.back() = 0x03;
    return out;
  }

  static Bytes Seal(const Bytes& plain, const std::uint8_t* key) {
    Bytes out(plain.size() + 17);
    std::size_t length = 0;
    CipherEncrypt(plain.data(), plain.size(), key, out.data(), length);
    out.resize(length);
    return out;
  }

  static Bytes Open(const Bytes& datagram, const std::uint8_t* key) {
    if (datagram.size() < 10) return {};
    Bytes plain(datagram.size());
    std::size_t length = plain.size();
    if (!CipherDecrypt(datagram.data() + 9, datagram.size() - 10, key, plain.data(), length)) return {};
    plain.resize(length);
    return plain;
  }

  // `machine` fills the 16 bytes of the machine id (0: none).
  static Bytes SignInRequest(const std::string& account, const std::string& password, std::uint16_t sequence,
                             std::uint8_t hash2[16], std::uint8_t machine = 0) {
    std::uint8_t hash[16];
    Md5(password.data(), password.size(), hash);
    Md5(hash, 16, hash2);
    Bytes block(69, 0);
    std::copy_n(hash2, 16, block.begin());
    block[51] = 1;
    std::fill(block.begin() + 53, block.end(), machine);
    Bytes body(16);
    for (std::size_t i = 0; i < 16; ++i) body[i] = static_cast<std::uint8_t>(i * 7 + sequence);
    const Bytes sealed = Seal(block, body.data());
    body.insert(body.end(), sealed.begin(), sealed.end());
    return Datagram(1, sequence, account, body);
  }

  // The next datagram of `command` within `waitMs`, empty if none; others
  // on the way are skipped.
  Bytes ReceiveCommand(std::uint16_t command, int waitMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      Bytes datagram = Receive(static_cast<int>(left.count()));
      if (datagram.size() >= 5 && ReadBig16(&datagram[3]) == command) return datagram;
    }
  }

  // Signs in; the result code, and the session key on success.
  int SignIn(const std::string& account, const std::string& password, std::uint8_t key[16],
             std::uint8_t machine = 0) {
    std::uint8_t hash2[16];
    Send(SignInRequest(account, password, next_, hash2, machine));
    const Bytes plain = Open(ReceiveCommand(1), hash2);
    ++next_;
    if (plain.size() < 33) return -1;
    std::copy_n(plain.begin() + 17, 16, key);
    return plain[16];
  }

  static Bytes KeepAliveRequest(const std::string& account, const std::uint8_t* key, std::uint16_t sequence) {
    Bytes body(16, 0);
    std::copy(account.begin(), account.end(), body.begin());
    return Datagram(3, sequence, account, Seal(body, key));
  }

  // A keep-alive under `key`: the reply's text, or "(none)".
  std::string KeepAlive(const std::string& account, const std::uint8_t* key) {
    Send(KeepAliveRequest(account, key, next_++));
    const Bytes reply = ReceiveCommand(3, 1000);
    if (reply.empty()) return "(none)";
    const Bytes plain = Open(reply, key);
    return std::string(plain.begin(), plain.end());
  }

 private:
  int fd_ = -1;
  std::uint16_t next_;
};

class GatewaydTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Admin({"account", "add", "--db", db_, "alpha01", "secret1"}), 0);
    ASSERT_EQ(Admin({"account", "add", "--db", db_, "bravo02", "secret2"}), 0);
  }
  int Admin(std::vector<std::string> args) {
    args.insert(args.begin(), GATEWAYD_BINARY);
    return test::RunProgram(args).exitCode;
  }
  std::string Status() { return test::RunProgram({GATEWAYD_BINARY, "status", "--db", db_}).output; }

  // The state of outbox row `id` as `status` shows it; "" when it is gone.
  std::string PushState(std::int64_t id) {
    const std::string status = Status();
    const auto line = status.find("push " + std::to_string(id) + " ");
    if (line == std::string::npos) return "";
    const auto state = status.find("state=", line) + 6;
    return status.substr(state, status.find(' ', state) - state);
  }

  // Whether `done` holds within `waitMs`: the server writes its changes
  // once a tick.
  static bool Eventually(const std::function<bool()>& done, int waitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Queues a system message the way `push` does, without a process.
  std::int64_t Queue(const std::string& account, const std::string& title) {
    auto database = gatewayd::GatewayDatabase::Open(db_);
    gatewayd::OutboxEntry entry;
    entry.account = account;
    entry.title = title;
    entry.content = "c";
    return database ? database->AddPush(entry) : 0;
  }

  test::TempDir dir_;
  std::string db_ = (dir_ / "gateway.db").string();
};

// Sends `count` keep-alives under `key`, a window of them at a time, and
// waits for each window's replies: that many other replies for the server
// to keep before a retransmission comes.
// A system message as the client reads it.
struct ReceivedMessage {
  std::uint16_t sequence = 0;
  std::uint32_t id = 0;
  std::uint16_t kind = 0;
};

// The next system message within `waitMs` that deciphers under `key`.
std::optional<ReceivedMessage> ReceiveMessage(RawClient& client, const std::uint8_t* key, int waitMs = 3000) {
  const Bytes datagram = client.ReceiveCommand(5, waitMs);
  const Bytes plain = RawClient::Open(datagram, key);
  if (plain.size() < 34) return std::nullopt;
  return ReceivedMessage{ReadBig16(&datagram[5]), ReadBig32(&plain[16]), ReadBig16(&plain[26])};
}

// The client's acknowledgement of `message`.
Bytes AckOf(const std::string& account, const std::uint8_t* key, const ReceivedMessage& message) {
  Bytes body(10, 0);
  WriteBig32(message.id, &body[0]);
  WriteBig16(message.kind, &body[4]);
  return RawClient::Datagram(5, message.sequence, account, RawClient::Seal(body, key));
}

void KeepAliveMany(RawClient& client, const std::string& account, const std::uint8_t* key, int count,
                   std::uint16_t firstSequence) {
  constexpr int kWindow = 50;
  for (int sent = 0; sent < count; sent += kWindow) {
    for (int i = 0; i < kWindow; ++i) {
      client.Send(RawClient::KeepAliveRequest(account, key, static_cast<std::uint16_t>(firstSequence + sent + i)));
    }
    for (int i = 0; i < kWindow; ++i) ASSERT_FALSE(client.ReceiveCommand(3).empty());
  }
}

// The change from `oldPassword` to `newPassword`: the current password's
// hash and the new one's, under the session key.
Bytes ChangePasswordRequest(const std::string& account, const std::string& oldPassword,
                            const std::string& newPassword, const std::uint8_t* key, std::uint16_t sequence) {
  Bytes body(32);
  Md5(oldPassword.data(), oldPassword.size(), body.data());
  Md5(newPassword.data(), newPassword.size(), body.data() + 16);
  return RawClient::Datagram(4, sequence, account, RawClient::Seal(body, key));
}

TEST_F(GatewaydTest, CommandLineRefusesWhatItDoesNotKnow) {
  EXPECT_EQ(Admin({"set", "--db", db_, "no-such-key", "1"}), 2);
  EXPECT_EQ(Admin({"set", "--db", db_, "duplicate-sign-in", "maybe"}), 2);
  EXPECT_EQ(Admin({"account", "freeze", "--db", db_, "nobody"}), 1);
  EXPECT_EQ(Admin({"account", "add", "--db", db_, "alpha01", "again"}), 1);
  EXPECT_EQ(Admin({"push", "--db", db_, "--account", "alpha01", "--title", "t"}), 2);
  EXPECT_EQ(Admin({"push", "--db", db_, "--account", "alpha01", "--title", "t", "--content", "c", "--kind", "x"}), 2);
  EXPECT_EQ(Admin({"serve", "--db", db_, "--listen", "127.0.0.1:port"}), 2);
  EXPECT_EQ(Admin({"serve", "--db", db_, "--listen", "no-such-host.invalid:1"}), 1);
  EXPECT_EQ(Admin({"frobnicate", "--db", db_}), 2);
}

// A retransmitted sign-in gets the same reply again: one session, not an
// "already signed in" answer to the client's own resend.
TEST_F(GatewaydTest, RetransmissionGetsTheSameReply) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient client(server.port());
  std::uint8_t hash2[16];
  const Bytes request = RawClient::SignInRequest("alpha01", "secret1", 7, hash2);
  client.Send(request);
  const Bytes first = client.Receive();
  client.Send(request);
  const Bytes second = client.Receive();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(RawClient::Open(first, hash2).at(16), 0);
}

// A copy of the sign-in that arrives after thousands of other replies is
// still answered from the first reply: the same session key, not a second
// session the client never hears of.
TEST_F(GatewaydTest, LateSignInCopyGetsTheFirstKey) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient client(server.port());
  std::uint8_t hash2[16];
  const Bytes request = RawClient::SignInRequest("alpha01", "secret1", 7, hash2);
  client.Send(request);
  const Bytes first = client.ReceiveCommand(1);
  const Bytes plain = RawClient::Open(first, hash2);
  ASSERT_EQ(plain.size(), 33u);
  ASSERT_EQ(plain[16], 0);
  KeepAliveMany(client, "alpha01", plain.data() + 17, 3000, 8);

  client.Send(request);
  EXPECT_EQ(client.ReceiveCommand(1), first);
  EXPECT_EQ(client.KeepAlive("alpha01", plain.data() + 17), "30");
}

// A late copy of a password change gets the first answer ("changed"), and
// the change is made once: the new password signs in, the old one does not.
TEST_F(GatewaydTest, LatePasswordChangeCopyGetsTheFirstAnswer) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient client(server.port(), 10);
  std::uint8_t key[16];
  ASSERT_EQ(client.SignIn("alpha01", "secret1", key), 0);
  const Bytes change = ChangePasswordRequest("alpha01", "secret1", "newpass1", key, 11);
  client.Send(change);
  const Bytes first = client.ReceiveCommand(4);
  ASSERT_EQ(RawClient::Open(first, key), (Bytes{0, 0}));
  KeepAliveMany(client, "alpha01", key, 3000, 12);

  client.Send(change);
  EXPECT_EQ(client.ReceiveCommand(4), first);
  RawClient other(server.port(), 5000);
  EXPECT_EQ(other.SignIn("alpha01", "secret1", key), 0xF4);
  EXPECT_EQ(client.SignIn("alpha01", "newpass1", key), 0);
}

// A different request that happens to carry the sequence number of an
// answered one is carried out, not answered with the other's reply.
TEST_F(GatewaydTest, DifferentRequestWithTheSameSequenceIsCarriedOut) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient client(server.port());
  std::uint8_t hash2[16];
  client.Send(RawClient::SignInRequest("alpha01", "secret1", 7, hash2));
  const Bytes plain = RawClient::Open(client.ReceiveCommand(1), hash2);
  ASSERT_EQ(plain.size(), 33u);
  client.Send(RawClient::KeepAliveRequest("alpha01", plain.data() + 17, 7));
  const Bytes reply = client.ReceiveCommand(3);
  EXPECT_EQ(RawClient::Open(reply, plain.data() + 17), (Bytes{'3', '0'}));
}

// With the reply store full, a new request is neither answered nor carried
// out, while a copy of one already answered still gets its reply.
TEST_F(GatewaydTest, FullReplyStoreRefusesNewRequests) {
  ASSERT_EQ(Admin({"set", "--db", db_, "reply-cache-bytes", "8192"}), 0);
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient client(server.port());
  std::uint8_t hash2[16];
  const Bytes firstRequest = RawClient::SignInRequest("nobody01", "secret1", 1, hash2);
  client.Send(firstRequest);
  const Bytes firstReply = client.ReceiveCommand(1);
  ASSERT_FALSE(firstReply.empty());
  int answered = 1;
  for (std::uint16_t sequence = 2; sequence < 200; ++sequence) {
    client.Send(RawClient::SignInRequest("nobody01", "secret1", sequence, hash2));
    if (client.ReceiveCommand(1, 300).empty()) break;
    ++answered;
  }
  EXPECT_GE(answered, 5);
  EXPECT_LT(answered, 199);

  RawClient bravo(server.port());
  std::uint8_t key[16];
  EXPECT_EQ(bravo.SignIn("bravo02", "secret2", key), -1);
  EXPECT_EQ(Status().find("session bravo02"), std::string::npos);
  client.Send(firstRequest);
  EXPECT_EQ(client.ReceiveCommand(1), firstReply);
}

// Messages queued while the account had no session, before the server
// started and while it ran, reach the account when it signs in.
TEST_F(GatewaydTest, PendingMessagesReachTheAccountWhenItSignsIn) {
  const std::int64_t before = Queue("alpha01", "before start");
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  const std::int64_t during = Queue("alpha01", "while signed out");
  ASSERT_TRUE(Eventually([&] { return PushState(during) == "pending"; }));
  RawClient alpha(server.port());
  std::uint8_t key[16];
  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", key), 0);
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 2; ++i) {
    const auto message = ReceiveMessage(alpha, key);
    ASSERT_TRUE(message.has_value());
    ids.push_back(message->id);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{before, during}));
}

// A server stopped while a message was on its way left the row "sent"; the
// session it was sent to is gone, so the next run delivers it again at the
// account's sign-in instead of keeping it undelivered for good.
TEST_F(GatewaydTest, MessageInFlightWhenTheServerStoppedIsDeliveredAfterARestart) {
  const std::int64_t id = Queue("alpha01", "cut short");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE outbox SET state = 'sent', sends = 1 WHERE id = " + std::to_string(id);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient alpha(server.port());
  std::uint8_t key[16];
  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", key), 0);
  const auto message = ReceiveMessage(alpha, key);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->id, id);
}

// Among hundreds of messages waiting for their acknowledgements, an
// acknowledgement reaches just its own; one with the right sequence number
// but another message's id reaches none.
TEST_F(GatewaydTest, AckIsMatchedAmongManyPushesInFlight) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient alpha(server.port());
  std::uint8_t key[16];
  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", key), 0);
  constexpr int kMessages = 300;
  for (int i = 0; i < kMessages; ++i) ASSERT_NE(Queue("alpha01", "m" + std::to_string(i)), 0);
  std::vector<ReceivedMessage> received;
  while (received.size() < kMessages) {
    const auto message = ReceiveMessage(alpha, key);
    ASSERT_TRUE(message.has_value()) << received.size();
    received.push_back(*message);
  }
  const ReceivedMessage chosen = received[kMessages / 2];
  ReceivedMessage forged = received[kMessages / 3];
  forged.id = received[kMessages / 4].id;
  alpha.Send(AckOf("alpha01", key, forged));
  alpha.Send(AckOf("alpha01", key, chosen));

  EXPECT_TRUE(Eventually([&] { return PushState(chosen.id) == "acked"; }));
  const std::string status = Status();
  EXPECT_EQ(std::count(status.begin(), status.end(), '\n'), 2 + 1 + kMessages) << status;
  std::size_t acked = 0;
  for (auto at = status.find("state=acked"); at != std::string::npos; at = status.find("state=acked", at + 1)) ++acked;
  EXPECT_EQ(acked, 1u);
}

// With outbox-retention 1, an acknowledged message's row is gone within a
// few seconds; one still waiting for its acknowledgement stays.
TEST_F(GatewaydTest, AcknowledgedRowsArePrunedAfterTheRetention) {
  ASSERT_EQ(Admin({"set", "--db", db_, "outbox-retention", "1"}), 0);
  EXPECT_EQ(Admin({"set", "--db", db_, "outbox-retention", "soon"}), 2);
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient alpha(server.port());
  std::uint8_t key[16];
  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", key), 0);
  const std::int64_t acked = Queue("alpha01", "acknowledged");
  const auto message = ReceiveMessage(alpha, key);
  ASSERT_TRUE(message.has_value());
  ASSERT_EQ(message->id, acked);
  const std::int64_t waiting = Queue("alpha01", "not acknowledged");
  ASSERT_TRUE(ReceiveMessage(alpha, key).has_value());
  alpha.Send(AckOf("alpha01", key, *message));

  ASSERT_TRUE(Eventually([&] { return PushState(acked) == "acked"; }));
  EXPECT_TRUE(Eventually([&] { return PushState(acked).empty(); }, 6000));
  EXPECT_EQ(PushState(waiting), "sent");
}

// The server's writes are batched, but a client that has been told it is
// signed in (or out) is never ahead of the sessions table.
TEST_F(GatewaydTest, StatusShowsTheSessionOnceTheClientIsAnswered) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient alpha(server.port(), 10);
  for (std::uint16_t round = 0; round < 5; ++round) {
    std::uint8_t key[16], hash2[16];
    ASSERT_EQ(alpha.SignIn("alpha01", "secret1", key), 0);
    EXPECT_NE(Status().find("session alpha01"), std::string::npos) << round;
    RawClient::SignInRequest("alpha01", "secret1", 0, hash2);
    const Bytes signOut = RawClient::Seal(Bytes(hash2, hash2 + 16), key);
    alpha.Send(RawClient::Datagram(2, static_cast<std::uint16_t>(1000 + round), "alpha01", signOut));
    ASSERT_EQ(RawClient::Open(alpha.ReceiveCommand(2), key), Bytes{0});
    EXPECT_EQ(Status().find("session alpha01"), std::string::npos) << round;
  }
}

// Garbage, truncations and forgeries from another socket: the server keeps
// running, answers none of them, and alpha01's session is untouched.
TEST_F(GatewaydTest, MalformedDatagramsNeitherCrashNorDisturbOtherAccounts) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient alpha(server.port());
  std::uint8_t key[16];
  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", key), 0);

  RawClient attacker(server.port());
  std::mt19937 random(12345);
  std::uint8_t hash2[16];
  const Bytes good = RawClient::SignInRequest("bravo02", "secret2", 9, hash2);
  Bytes keepAliveBody(16, 0);
  std::uint8_t wrongKey[16];
  std::copy_n(key, 16, wrongKey);
  wrongKey[0] ^= 1;
  const Bytes forged = RawClient::Datagram(2, 1, "alpha01", RawClient::Seal(keepAliveBody, wrongKey));
  for (int round = 0; round < 2000; ++round) {
    Bytes datagram;
    switch (round % 5) {
      case 0: {  // random bytes of random length
        datagram.resize(random() % 1200);
        for (auto& b : datagram) b = static_cast<std::uint8_t>(random());
        break;
      }
      case 1:  // a good sign-in cut short
        datagram.assign(good.begin(), good.begin() + static_cast<long>(random() % good.size()));
        break;
      case 2: {  // a good frame with flipped body bytes
        datagram = good;
        datagram[25 + random() % 96] ^= static_cast<std::uint8_t>(1 + random() % 255);
        break;
      }
      case 3: {  // a well-framed datagram of any command for alpha01, random body
        Bytes body(random() % 64);
        for (auto& b : body) b = static_cast<std::uint8_t>(random());
        datagram = RawClient::Datagram(static_cast<std::uint16_t>(random() % 10), 1, "alpha01", body);
        break;
      }
      default:  // alpha01's sign-out under a key one bit off, from another address
        datagram = forged;
        break;
    }
    attacker.Send(datagram);
  }
  EXPECT_TRUE(attacker.Receive(500).empty());
  ASSERT_TRUE(server.Running());
  EXPECT_EQ(alpha.KeepAlive("alpha01", key), "30");
  EXPECT_NE(Status().find("session alpha01"), std::string::npos);
  EXPECT_EQ(server.Stop(), 0);
}

// After a lost connection the client goes on from a new socket: its
// keep-alive under the session key is answered there, and a message still
// waiting for its acknowledgement follows it.
TEST_F(GatewaydTest, SessionFollowsItsClientToANewSocket) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  std::uint8_t key[16];
  RawClient lost(server.port());
  ASSERT_EQ(lost.SignIn("alpha01", "secret1", key), 0);
  ASSERT_EQ(Admin({"push", "--db", db_, "--account", "alpha01", "--title", "t", "--content", "c"}), 0);
  ASSERT_FALSE(RawClient::Open(lost.ReceiveCommand(5), key).empty());  // never acknowledged

  RawClient renewed(server.port(), 101);
  EXPECT_EQ(renewed.KeepAlive("alpha01", key), "30");
  EXPECT_FALSE(RawClient::Open(renewed.ReceiveCommand(5), key).empty());
  EXPECT_NE(Status().find("session alpha01"), std::string::npos);
}

// An unacknowledged message outlives a sign-in again from the same socket:
// it is sent anew under the new session's key.
TEST_F(GatewaydTest, PendingMessageFollowsANewSessionFromTheSameAddress) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  RawClient alpha(server.port());
  std::uint8_t oldKey[16], newKey[16];
  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", oldKey), 0);
  ASSERT_EQ(Admin({"push", "--db", db_, "--account", "alpha01", "--title", "t", "--content", "c"}), 0);
  ASSERT_FALSE(RawClient::Open(alpha.ReceiveCommand(5), oldKey).empty());

  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", newKey), 0);
  bool underNewKey = false;
  for (int i = 0; i < 3 && !underNewKey; ++i) {
    underNewKey = !RawClient::Open(alpha.ReceiveCommand(5), newKey).empty();
  }
  EXPECT_TRUE(underNewKey);
}

// A client that restarts signs in again from the same machine while its
// old session holds: the new sign-in takes the session over, the old key
// is no longer answered, and a message waiting for the old session's
// acknowledgement reaches the new one. Another machine, or none, is still
// refused as already signed in.
TEST_F(GatewaydTest, SignInAgainFromTheSameMachineReplacesTheSession) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  constexpr std::uint8_t kMachine = 0x5A;
  std::uint8_t oldKey[16], newKey[16], otherKey[16];
  RawClient before(server.port());
  ASSERT_EQ(before.SignIn("alpha01", "secret1", oldKey, kMachine), 0);
  ASSERT_EQ(Admin({"push", "--db", db_, "--account", "alpha01", "--title", "t", "--content", "c"}), 0);
  ASSERT_FALSE(RawClient::Open(before.ReceiveCommand(5), oldKey).empty());  // never acknowledged

  RawClient restarted(server.port());
  ASSERT_EQ(restarted.SignIn("alpha01", "secret1", newKey, kMachine), 0);
  EXPECT_NE(std::memcmp(oldKey, newKey, 16), 0);
  EXPECT_FALSE(RawClient::Open(restarted.ReceiveCommand(5, 5000), newKey).empty());
  EXPECT_EQ(before.KeepAlive("alpha01", oldKey), "(none)");
  EXPECT_EQ(restarted.KeepAlive("alpha01", newKey), "30");
  EXPECT_TRUE(before.ReceiveCommand(7, 500).empty());  // replaced, not forced out

  RawClient otherMachine(server.port());
  EXPECT_EQ(otherMachine.SignIn("alpha01", "secret1", otherKey, kMachine + 1), 0xF3);
  RawClient noMachine(server.port());
  EXPECT_EQ(noMachine.SignIn("alpha01", "secret1", otherKey, 0), 0xF3);
  EXPECT_EQ(restarted.KeepAlive("alpha01", newKey), "30");
}

// A keep-alive the client sent earlier, replayed from another port of the
// same address, is not newer than what the client has sent since: the
// session stays where it is, and a newer request from a new port moves it.
TEST_F(GatewaydTest, ReplayedDatagramFromAnotherPortMovesNothing) {
  test::GatewayServerProcess server(GATEWAYD_BINARY, db_);
  ASSERT_NE(server.port(), 0);
  std::uint8_t key[16];
  RawClient alpha(server.port());
  ASSERT_EQ(alpha.SignIn("alpha01", "secret1", key), 0);  // sequence 100
  const Bytes earlier = RawClient::KeepAliveRequest("alpha01", key, 101);
  alpha.Send(earlier);
  ASSERT_FALSE(alpha.ReceiveCommand(3).empty());

  RawClient replayer(server.port());
  replayer.Send(earlier);
  EXPECT_TRUE(replayer.ReceiveCommand(3, 500).empty());
  ASSERT_EQ(Admin({"push", "--db", db_, "--account", "alpha01", "--title", "t", "--content", "c"}), 0);
  EXPECT_FALSE(RawClient::Open(alpha.ReceiveCommand(5), key).empty());
  EXPECT_TRUE(replayer.ReceiveCommand(5, 1500).empty());

  RawClient renewed(server.port(), 102);
  EXPECT_EQ(renewed.KeepAlive("alpha01", key), "30");
}

// Bytes from a datagram reach the log escaped: an account name with an
// escape sequence and a newline cannot draw on the terminal or forge a line.
TEST_F(GatewaydTest, LogEscapesControlBytesFromTheNetwork) {
  const std::string log = (dir_ / "server.log").string();
  {
    test::GatewayServerProcess server(GATEWAYD_BINARY, db_, {}, log);
    ASSERT_NE(server.port(), 0);
    RawClient client(server.port());
    std::uint8_t key[16];
    ASSERT_EQ(client.SignIn("x\x1b[2J\nfake\x7f\xb0\xa1", "secret1", key), 0xF1);
  }
  const std::string text = test::ReadFile(log);
  EXPECT_NE(text.find("signin x\\x1b[2J\\x0afake\\x7f\\xb0\\xa1 from "), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find("\nfake"), std::string::npos);
}

// The database holds password hashes: it is made with mode 0600 whatever
// the umask, and `account add --password-stdin` takes the password from the
// standard input instead of the command line.
TEST_F(GatewaydTest, DatabaseIsPrivateAndPasswordComesFromStandardInput) {
  const std::string fresh = (dir_ / "fresh.db").string();
  const mode_t saved = ::umask(0);
  const auto added =
      test::RunProgram({GATEWAYD_BINARY, "account", "add", "--db", fresh, "charlie3", "--password-stdin"}, "s3cret\n");
  ::umask(saved);
  ASSERT_EQ(added.exitCode, 0);
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(test::RunProgram({GATEWAYD_BINARY, "account", "add", "--db", fresh, "delta04", "--password-stdin"}).exitCode,
            1);  // nothing on the standard input
  EXPECT_EQ(Admin({"account", "add", "--db", fresh, "echo05", "pw", "--password-stdin"}), 2);
  EXPECT_EQ(Admin({"account", "freeze", "--db", fresh, "charlie3", "--password-stdin"}), 2);

  test::GatewayServerProcess server(GATEWAYD_BINARY, fresh);
  ASSERT_NE(server.port(), 0);
  RawClient client(server.port());
  std::uint8_t key[16];
  EXPECT_EQ(client.SignIn("charlie3", "s3cret", key), 0);
  // The write-ahead log and its index hold the same rows: as private.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string beside = fresh + suffix;
    ASSERT_EQ(::stat(beside.c_str(), &info), 0) << beside;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << beside;
  }
}

}  // namespace
}  // namespace yarro
