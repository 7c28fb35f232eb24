// SPDX-License-Identifier: MIT
// Parts of the gateway server with the clock given by the test: the reply
// store, the session table's expiry, the database's upgrade of old files.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/pending_writes.h"
#include "tools/gatewayd/reply_cache.h"
#include "tools/gatewayd/session_table.h"

namespace yarro::gatewayd {
namespace {

using Bytes = std::vector<std::uint8_t>;

sockaddr_in Address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

Bytes Request(std::uint8_t tag) { return Bytes(40, tag); }

constexpr std::uint64_t kLifetimeMs = 6000;
constexpr std::size_t kEntryBytes = ReplyCache::kEntryOverheadBytes + 50;

TEST(GatewaydReplyCacheTest, FindsOnlyTheSameDatagramFromTheSameAddress) {
  ReplyCache cache(1 << 20, kLifetimeMs);
  const Bytes request = Request(1);
  cache.Store(Address(5000), request.data(), request.size(), Bytes(50, 0xAA), 1000);

  const Bytes* found = cache.Find(Address(5000), request.data(), request.size(), 1001);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, Bytes(50, 0xAA));
  EXPECT_EQ(cache.Find(Address(5001), request.data(), request.size(), 1001), nullptr);  // another port
  Bytes other = request;
  other[20] ^= 1;  // same length and header, one bit of the body off
  EXPECT_EQ(cache.Find(Address(5000), other.data(), other.size(), 1001), nullptr);
  EXPECT_EQ(cache.Find(Address(5000), request.data(), request.size() - 1, 1001), nullptr);
}

// An entry lives its lifetime whatever else is stored meanwhile, and is
// gone (with its bytes) after it.
TEST(GatewaydReplyCacheTest, KeepsEntriesTheirLifetimeThenDropsThem) {
  ReplyCache cache(64u << 20, kLifetimeMs);
  const Bytes first = Request(1);
  cache.Store(Address(5000), first.data(), first.size(), Bytes(50), 0);
  for (std::uint32_t i = 0; i < 20000; ++i) {
    Bytes other(8);
    std::memcpy(other.data(), &i, sizeof i);
    cache.Store(Address(6000), other.data(), other.size(), Bytes(50), 1 + i / 10);
  }
  EXPECT_NE(cache.Find(Address(5000), first.data(), first.size(), kLifetimeMs - 1), nullptr);
  EXPECT_EQ(cache.Find(Address(5000), first.data(), first.size(), kLifetimeMs), nullptr);
  EXPECT_EQ(cache.Find(Address(6000), first.data(), first.size(), 1 + 2000 + kLifetimeMs), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytesUsed(), 0u);
}

// Full means no room for one more reply: live entries stay, and room comes
// back only as entries expire.
TEST(GatewaydReplyCacheTest, FullStoreKeepsLiveEntriesUntilTheyExpire) {
  const std::size_t budget = 10 * kEntryBytes + ReplyCache::kMaxReplyBytes;
  ReplyCache cache(budget, kLifetimeMs);
  std::uint8_t tag = 0;
  while (cache.HasRoom(100)) {
    const Bytes request = Request(++tag);
    cache.Store(Address(5000), request.data(), request.size(), Bytes(50), 100);
  }
  EXPECT_EQ(tag, 10);
  for (std::uint8_t t = 1; t <= tag; ++t) {
    const Bytes request = Request(t);
    EXPECT_NE(cache.Find(Address(5000), request.data(), request.size(), 100 + kLifetimeMs - 1), nullptr);
  }
  EXPECT_FALSE(cache.HasRoom(100 + kLifetimeMs - 1));
  EXPECT_TRUE(cache.HasRoom(100 + kLifetimeMs));
  cache.SetByteBudget(0);
  EXPECT_FALSE(cache.HasRoom(100 + kLifetimeMs));
}

// Silence is measured from the last time a session was heard from, however
// often it was heard from before.
TEST(GatewaydSessionTableTest, EndsOnlySessionsSilentPastTheTimeout) {
  PendingWrites writes;
  SessionTable sessions(writes);
  std::vector<std::string> ended;
  sessions.OnEnded([&](const std::string& account) { ended.push_back(account); });
  for (const char* name : {"alpha01", "bravo02", "charlie3"}) {
    Session session;
    session.account = name;
    sessions.Open(session, "here", 0);
  }
  for (std::uint64_t t = 100; t <= 1000; t += 100) {
    sessions.Touch(*sessions.Find("bravo02"), t);
    if (t == 500) sessions.Touch(*sessions.Find("charlie3"), t);
  }

  EXPECT_TRUE(sessions.EndSilent(1000, 1000).empty());
  EXPECT_EQ(sessions.EndSilent(1001, 1000), std::vector<std::string>{"alpha01"});
  EXPECT_TRUE(sessions.EndSilent(1500, 1000).empty());
  EXPECT_EQ(sessions.EndSilent(1501, 1000), std::vector<std::string>{"charlie3"});
  EXPECT_EQ(sessions.EndSilent(2001, 1000), std::vector<std::string>{"bravo02"});
  EXPECT_EQ(ended, (std::vector<std::string>{"alpha01", "charlie3", "bravo02"}));
  EXPECT_EQ(sessions.size(), 0u);
}

// A file made before the outbox had finished_at: it opens, its finished
// rows get a time (and so are pruned after the retention), its pending
// rows stay pending.
TEST(GatewaydDatabaseTest, UpgradesAnOlderFile) {
  test::TempDir dir;
  const std::string file = (dir / "old.db").string();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE outbox ("
                         "  id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, command INTEGER NOT NULL,"
                         "  kind INTEGER NOT NULL DEFAULT 1, title TEXT NOT NULL DEFAULT '',"
                         "  content TEXT NOT NULL DEFAULT '', link TEXT NOT NULL DEFAULT '',"
                         "  repeat INTEGER NOT NULL DEFAULT 1, state TEXT NOT NULL DEFAULT 'pending',"
                         "  sends INTEGER NOT NULL DEFAULT 0, acks INTEGER NOT NULL DEFAULT 0);"
                         "INSERT INTO outbox(account, command, state) VALUES ('alpha01', 5, 'acked'),"
                         " ('alpha01', 5, 'pending'), ('bravo02', 7, 'pending'), ('alpha01', 5, 'unacked');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);

  auto database = GatewayDatabase::Open(file);
  ASSERT_TRUE(database.has_value());
  EXPECT_EQ(database->LastOutboxId(), 4);
  const auto pending = database->PendingMessagesOf("alpha01");
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, 2);
  database->SettleEarlierRun(0);
  EXPECT_EQ(database->PruneFinished(0, 100), 0);  // nothing finished before 1970
  EXPECT_EQ(database->PruneFinished(std::int64_t{1} << 40, 100), 3);
  EXPECT_EQ(database->OutboxAfter(0, 100).size(), 1u);
  EXPECT_TRUE(GatewayDatabase::Open(file).has_value());  // opens again once upgraded
}

}  // namespace
}  // namespace yarro::gatewayd
