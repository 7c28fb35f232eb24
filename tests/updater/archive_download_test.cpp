// SPDX-License-Identifier: MIT
#include "updater/archive_download.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/support/nginx_server.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

const std::string kMarker = "404 Not Found";

std::string BinaryBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7) % 256);
  return body;
}

// One nginx for the suite, serving a directory the tests fill.
class DownloadArchiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new test::TempDir;
    server_ = new test::NginxServer(site_->path(),
                                    "    location = /gateway/unavailable.zip { return 503 \"busy\"; }");
  }
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
  }
  void SetUp() override { ASSERT_TRUE(server_->started()); }

  static std::string Serve(const std::string& name, const std::string& body) {
    WriteFile(site_->path() / "gateway" / name, body);
    return ArchiveUrl(server_->base_url(), name);
  }

  test::TempDir client_;
  static test::TempDir* site_;
  static test::NginxServer* server_;
};

test::TempDir* DownloadArchiveTest::site_ = nullptr;
test::NginxServer* DownloadArchiveTest::server_ = nullptr;

struct BodyCase {
  const char* name;
  std::string body;
  int result;
  std::string stored;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class DownloadBodyTest : public DownloadArchiveTest,
                         public ::testing::WithParamInterface<BodyCase> {};

TEST_P(DownloadBodyTest, StoresTheBodyUnlessABlockCarriesTheMarker) {
  const BodyCase& c = GetParam();
  const auto local = client_ / "update.zip";
  EXPECT_EQ(DownloadArchive(Serve(std::string(c.name) + ".zip", c.body), local), c.result);
  ASSERT_TRUE(fs::exists(local));
  EXPECT_EQ(ReadFile(local), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DownloadBodyTest,
    ::testing::Values(
        BodyCase{"ExactlyOneBlock", std::string(1023, 'a'), 1, std::string(1023, 'a')},
        BodyCase{"BinaryOverSeveralBlocks", BinaryBody(5000), 1, BinaryBody(5000)},
        BodyCase{"Empty", "", 1, ""},
        BodyCase{"MarkerInFirstBlock", "<h1>" + kMarker + "</h1>", 0, ""},
        BodyCase{"MarkerInThirdBlock", std::string(2046, 'a') + kMarker, 0, std::string(2046, 'a')},
        BodyCase{"MarkerSplitAcrossBlocks", std::string(1018, 'a') + kMarker, 1,
                 std::string(1018, 'a') + kMarker},
        BodyCase{"MarkerAfterAZeroByte", std::string(1, '\0') + kMarker, 1,
                 std::string(1, '\0') + kMarker}),
    [](const ::testing::TestParamInfo<BodyCase>& row) { return std::string(row.param.name); });

TEST_F(DownloadArchiveTest, AMissingArchiveFailsOnTheServersErrorPage) {
  const auto local = client_ / "update.zip";
  EXPECT_EQ(DownloadArchive(ArchiveUrl(server_->base_url(), "absent.zip"), local), 0);
  EXPECT_EQ(fs::file_size(local), 0u);
}

// Deliberately not "fetched": a failure reported as success would let the
// updater stop the client and then install from a broken archive.
TEST_F(DownloadArchiveTest, AFailedTransferIsAFailure) {
  const auto local = client_ / "update.zip";
  EXPECT_EQ(DownloadArchive(ArchiveUrl(server_->base_url(), "unavailable.zip"), local), 0)
      << "status 503 without the marker";
  EXPECT_EQ(DownloadArchive(ArchiveUrl("http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()),
                                       "update.zip"),
                            local),
            0)
      << "nobody listening";
  EXPECT_EQ(fs::file_size(local), 0u);
}

TEST_F(DownloadArchiveTest, ABrokenConnectionIsAFailure) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::thread peer([listener] {
    const int connection = ::accept(listener, nullptr, nullptr);
    char request[4096];
    (void)::recv(connection, request, sizeof request, 0);
    const std::string half =
        "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + std::string(3000, 'z');
    (void)::send(connection, half.data(), half.size(), MSG_NOSIGNAL);
    ::close(connection);
  });
  EXPECT_EQ(DownloadArchive("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                                "/gateway/update.zip",
                            client_ / "update.zip"),
            0);
  peer.join();
  ::close(listener);
}

TEST_F(DownloadArchiveTest, AsksAsTheUpdaterWithoutCache) {
  ASSERT_EQ(DownloadArchive(Serve("headers.zip", "zip"), client_ / "manage.zip"), 1);
  // nginx writes its access log line once the response is done.
  ASSERT_TRUE(test::PollUntil([&] {
    return ReadFile(server_->access_log()).find("/gateway/headers.zip") != std::string::npos;
  }));
  const std::string log = ReadFile(server_->access_log());
  EXPECT_NE(log.find("GET /gateway/headers.zip ua=[Update 1.0] accept=[*/*] cache=[no-cache]"),
            std::string::npos)
      << log;
}

TEST_F(DownloadArchiveTest, DeletesTheOldFileBeforeWritingANewOne) {
  const auto local = client_ / "update.zip";
  const auto other_name = client_ / "earlier-link";
  WriteFile(local, "earlier archive");
  fs::create_hard_link(local, other_name);
  ASSERT_EQ(DownloadArchive(Serve("fresh.zip", "fresh"), local), 1);
  EXPECT_EQ(ReadFile(local), "fresh");
  EXPECT_EQ(ReadFile(other_name), "earlier archive") << "written into the old file, not a new one";
}

TEST_F(DownloadArchiveTest, FailsWhenTheLocalFileCannotBeCreated) {
  EXPECT_EQ(DownloadArchive(Serve("fine.zip", "fine"), client_ / "missing" / "update.zip"), 0);
}

TEST(ArchiveUrlTest, PutsTheArchiveUnderGateway) {
  EXPECT_EQ(ArchiveUrl("http://host", "update.zip"), "http://host/gateway/update.zip");
}

}  // namespace
}  // namespace yarro
