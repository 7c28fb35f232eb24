// SPDX-License-Identifier: MIT
#include "updater/archive_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/nginx_server.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// DownloadArchive refuses a body when it finds this text. The body rows below place it at block
// edges to pin down where it is detected.
const std::string kMarker = "404 Not Found";

// Deterministic bytes that cover every value 0 to 255, zero bytes included, so the stored file
// must match byte for byte. For example, byte 37 is 259 % 256 = 3.
std::string BinaryBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7) % 256);
  return body;
}

// Everything a fetch left in `directory`, partial files included.
std::vector<std::string> EntriesIn(const fs::path& directory) {
  std::vector<std::string> names;
  // Hidden names such as .update.zip.part-… are listed too, because directory_iterator skips only
  // . and ..
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  return names;
}

// A one-connection HTTP peer on loopback that answers with `response` as
// given (no framing added), then holds the connection until the fetch gives
// up, or closes it at once when `hold` is false.
class RawPeer {
 public:
  // Binding port 0 on loopback lets the kernel pick a free port, which getsockname reads back. If
  // any step fails, port_ stays 0 and no peer thread starts.
  RawPeer(std::string response, bool hold) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // The thread serves exactly one connection. It reads once, taking that as the request, and
    // sends the whole response in one call. With hold it then keeps reading until the client
    // closes, so the peer itself never ends the body.
    peer_ = std::thread([this, response = std::move(response), hold] {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      char buffer[4096];
      (void)::recv(connection, buffer, sizeof buffer, 0);
      (void)::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
      // recv returns 0 or less once the fetch closes its side, and that is what ends the hold.
      while (hold && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(connection);
    });
  }
  // Joining waits for the peer thread to finish its one connection before the listener is closed.
  ~RawPeer() {
    if (peer_.joinable()) peer_.join();
    ::close(listener_);
  }
  // The path matches what ArchiveUrl builds, although the peer ignores the request it reads.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/gateway/update.zip"; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread peer_;
};

// One nginx for the suite, serving a directory the tests fill.
class DownloadArchiveTest : public ::testing::Test {
 protected:
  // nginx is created once for all tests. The extra locations give fixed answers: a 503, an HTTP
  // redirect to a served file, and redirects to ftp, file and gopher URLs.
  static void SetUpTestSuite() {
    site_ = new test::TempDir;
    server_ = new test::NginxServer(site_->path(),
                                    "    location = /gateway/unavailable.zip { return 503 \"busy\"; }\n"
                                    "    location = /gateway/moved.zip { return 302 /gateway/target.zip; }\n"
                                    "    location = /gateway/to-ftp.zip { return 302 ftp://127.0.0.1/update.zip; }\n"
                                    "    location = /gateway/to-file.zip { return 302 file:///etc/hostname; }\n"
                                    "    location = /gateway/to-gopher.zip { return 302 gopher://127.0.0.1/update.zip; }");
  }
  // The server is deleted before the directory it serves.
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
  }
  // Every test fails at once if nginx did not start, instead of reporting fetch failures.
  void SetUp() override { ASSERT_TRUE(server_->started()); }

  // Writes body under gateway/ in the served directory and returns the matching URL. For example,
  // fresh.zip gives <base>/gateway/fresh.zip, so the served file and the URL always agree.
  static std::string Serve(const std::string& name, const std::string& body) {
    WriteFile(site_->path() / "gateway" / name, body);
    return ArchiveUrl(server_->baseUrl(), name);
  }

  // This directory is fresh for each test, so EntriesIn sees only what that test's fetches left.
  test::TempDir client_;
  static test::TempDir* site_;
  static test::NginxServer* server_;
};

test::TempDir* DownloadArchiveTest::site_ = nullptr;
test::NginxServer* DownloadArchiveTest::server_ = nullptr;

// result is DownloadArchive's return value: 1 when the body is stored, 0 when it is refused.
// stored is the expected file content, used only when result is 1.
struct BodyCase {
  const char* name;
  std::string body;
  int result;
  std::string stored;
};

// Makes gtest print only the row name instead of dumping the body bytes.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class DownloadBodyTest : public DownloadArchiveTest,
                         public ::testing::WithParamInterface<BodyCase> {};

TEST_P(DownloadBodyTest, StoresTheBodyUnlessABlockCarriesTheMarker) {
  const BodyCase& c = GetParam();
  const auto local = client_ / "update.zip";
  // Each row's served file is named after the row, so no two rows share a URL.
  EXPECT_EQ(DownloadArchive(Serve(std::string(c.name) + ".zip", c.body), local), c.result);
  if (c.result == 1) {
    // Exactly one entry shows that the temporary part file was renamed onto local and not left
    // beside it.
    EXPECT_EQ(EntriesIn(client_.path()), std::vector<std::string>{"update.zip"}) << "renamed into place";
    EXPECT_EQ(ReadFile(local), c.stored);
  } else {
    EXPECT_TRUE(EntriesIn(client_.path()).empty()) << "no partial file stays";
  }
}

// The rows show blocks of 1023 bytes. ExactlyOneBlock fills one block. 2046 = 2 × 1023 puts the
// marker at the start of the third block. 1018 bytes plus the 13-character marker split it 5 and 8
// across the first two blocks, where it is not seen. A zero byte before the marker in the same
// block also leaves it unseen.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DownloadBodyTest,
    ::testing::Values(
        BodyCase{"ExactlyOneBlock", std::string(1023, 'a'), 1, std::string(1023, 'a')},
        BodyCase{"BinaryOverSeveralBlocks", BinaryBody(5000), 1, BinaryBody(5000)},
        BodyCase{"Empty", "", 1, ""},
        BodyCase{"MarkerInFirstBlock", "<h1>" + kMarker + "</h1>", 0, ""},
        BodyCase{"MarkerInThirdBlock", std::string(2046, 'a') + kMarker, 0, ""},
        BodyCase{"MarkerSplitAcrossBlocks", std::string(1018, 'a') + kMarker, 1,
                 std::string(1018, 'a') + kMarker},
        BodyCase{"MarkerAfterAZeroByte", std::string(1, '\0') + kMarker, 1,
                 std::string(1, '\0') + kMarker}),
    [](const ::testing::TestParamInfo<BodyCase>& row) { return std::string(row.param.name); });

TEST_F(DownloadArchiveTest, AMissingArchiveFailsOnTheServersErrorPage) {
  const auto local = client_ / "update.zip";
  // A file from an earlier run already sits at local. It is gone afterwards, even though this
  // fetch fails.
  WriteFile(local, "from an earlier run");
  // nginx answers absent.zip with its own 404 page, and that body carries the marker, so the
  // result is 0.
  EXPECT_EQ(DownloadArchive(ArchiveUrl(server_->baseUrl(), "absent.zip"), local), 0);
  EXPECT_TRUE(EntriesIn(client_.path()).empty());
}

// Deliberately not "fetched": a failure reported as success would let the
// updater stop the client and then install from a broken archive.
TEST_F(DownloadArchiveTest, AFailedTransferIsAFailure) {
  const auto local = client_ / "update.zip";
  // The extra location answers 503 with the body busy. The status alone must give 0, because the
  // marker is absent.
  EXPECT_EQ(DownloadArchive(ArchiveUrl(server_->baseUrl(), "unavailable.zip"), local), 0)
      << "status 503 without the marker";
  // FreeLoopbackPort gives a port with no listener, so the connection is refused.
  EXPECT_EQ(DownloadArchive(ArchiveUrl("http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()),
                                       "update.zip"),
                            local),
            0)
      << "nobody listening";
  EXPECT_TRUE(EntriesIn(client_.path()).empty());
}

TEST_F(DownloadArchiveTest, ABrokenConnectionIsAFailureAndLeavesNothing) {
  // The peer announces 10000 bytes, sends 3000 and closes because hold is false. The transfer ends
  // short and must count as a failure.
  RawPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + std::string(3000, 'z'), false);
  EXPECT_EQ(DownloadArchive(peer.url(), client_ / "update.zip"), 0);
  EXPECT_TRUE(EntriesIn(client_.path()).empty());
}

struct LimitCase {
  const char* name;
  std::string response;
  // Passed as DownloadArchive's third argument: a byte bound and a time bound, as
  // DownloadLimitsTest shows.
  DownloadLimits limits;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class DownloadLimitTest : public DownloadArchiveTest, public ::testing::WithParamInterface<LimitCase> {};

// Each row passes one limit, with the limit made small so the test is quick.
TEST_P(DownloadLimitTest, PassingALimitFailsAndLeavesNothing) {
  // hold keeps the connection open, so only the limit, not a closed socket, can end the fetch.
  RawPeer peer(GetParam().response, true);
  EXPECT_EQ(DownloadArchive(peer.url(), client_ / "update.zip", GetParam().limits), 0);
  EXPECT_TRUE(EntriesIn(client_.path()).empty());
}

// First row: 5000 bytes announced against 4096 allowed. Second row: HTTP/1.0 with no length, so
// the 5000 bytes pass the bound while being read. Third row: 100 of 5000 bytes sent, then the
// connection is held, so only the 500 ms time limit ends the fetch.
INSTANTIATE_TEST_SUITE_P(
    Limits, DownloadLimitTest,
    ::testing::Values(
        LimitCase{"AnnouncedLengthTooLarge",
                  "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'z'),
                  DownloadLimits{4096, std::chrono::seconds(60)}},
        LimitCase{"UnannouncedBodyTooLarge",
                  "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'z'),
                  DownloadLimits{4096, std::chrono::seconds(60)}},
        LimitCase{"BodyNeverEnds",
                  "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(100, 'z'),
                  DownloadLimits{kMaxArchiveBytes, std::chrono::milliseconds(500)}}),
    [](const ::testing::TestParamInfo<LimitCase>& row) { return std::string(row.param.name); });

TEST_F(DownloadArchiveTest, ABodyOfExactlyTheLimitIsFetched) {
  const auto local = client_ / "update.zip";
  // A body equal to maxBytes is allowed: 4096 bytes against a 4096 limit gives 1 and a file of
  // 4096 bytes.
  EXPECT_EQ(DownloadArchive(Serve("limit.zip", std::string(4096, 'q')), local,
                            DownloadLimits{4096, std::chrono::seconds(60)}),
            1);
  EXPECT_EQ(fs::file_size(local), 4096u);
}

TEST(DownloadLimitsTest, DefaultToHalfAGibibyteAndTenMinutes) {
  // 512 × 1024 × 1024 = 536870912 bytes.
  EXPECT_EQ(DownloadLimits{}.maxBytes, 512LL * 1024 * 1024);
  EXPECT_EQ(DownloadLimits{}.maxTime, std::chrono::minutes(10));
}

struct RedirectCase {
  const char* name;
  const char* archive;
  int result;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class DownloadRedirectTest : public DownloadArchiveTest,
                             public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(DownloadRedirectTest, FollowsRedirectsOnlyOverHttp) {
  // moved.zip redirects to target.zip, and only the http row reaches it.
  Serve("target.zip", "moved here");
  const auto local = client_ / "update.zip";
  EXPECT_EQ(DownloadArchive(ArchiveUrl(server_->baseUrl(), GetParam().archive), local), GetParam().result);
  if (GetParam().result == 1) EXPECT_EQ(ReadFile(local), "moved here");
  else EXPECT_TRUE(EntriesIn(client_.path()).empty());
}

// Each row names one of the extra nginx locations set up in SetUpTestSuite.
INSTANTIATE_TEST_SUITE_P(
    Redirects, DownloadRedirectTest,
    ::testing::Values(RedirectCase{"ToHttp", "moved.zip", 1}, RedirectCase{"ToFtp", "to-ftp.zip", 0},
                      RedirectCase{"ToFile", "to-file.zip", 0}, RedirectCase{"ToGopher", "to-gopher.zip", 0}),
    [](const ::testing::TestParamInfo<RedirectCase>& row) { return std::string(row.param.name); });

// An HTTPS fetch cannot be shown a redirect here without a certificate
// authority of our own, so the rule is checked where the fetch takes it.
TEST(SchemesForTest, AnHttpsFetchStaysOnHttps) {
  struct Row {
    const char* url;
    unsigned redirects;
  };
  // Scheme matching ignores case, as the upper-case HTTPS row shows. A fetch that starts on http
  // may be redirected to http or https; one that starts on https may only go to https.
  for (const Row& row : {Row{"https://update.example/gateway/update.zip", kSchemeHttps},
                         Row{"HTTPS://update.example/gateway/update.zip", kSchemeHttps},
                         Row{"http://update.example/gateway/update.zip", kSchemeHttp | kSchemeHttps}}) {
    const TransferSchemes schemes = SchemesFor(row.url);
    EXPECT_EQ(schemes.redirects, row.redirects) << row.url;
    // The first request may use only the http and https bits, and every row must allow https.
    EXPECT_EQ(schemes.first & ~(kSchemeHttp | kSchemeHttps), 0u) << row.url;
    EXPECT_NE(schemes.first & kSchemeHttps, 0u) << row.url;
  }
  // For an https URL, the first request allows https alone.
  EXPECT_EQ(SchemesFor("https://x/").first, kSchemeHttps);
}

TEST_F(DownloadArchiveTest, OtherSchemesAreRefusedFromTheStart) {
  // A file URL is refused before any transfer, even though the path it names exists.
  EXPECT_EQ(DownloadArchive("file:///etc/hostname", client_ / "update.zip"), 0);
  EXPECT_TRUE(EntriesIn(client_.path()).empty());
}

TEST_F(DownloadArchiveTest, AsksAsTheUpdaterWithoutCache) {
  // The local name is manage.zip here, showing the same headers are sent whatever the file is
  // called locally.
  ASSERT_EQ(DownloadArchive(Serve("headers.zip", "zip"), client_ / "manage.zip"), 1);
  // nginx writes its access log line once the response is done.
  ASSERT_TRUE(test::PollUntil([&] {
    return ReadFile(server_->accessLog()).find("/gateway/headers.zip") != std::string::npos;
  }));
  const std::string log = ReadFile(server_->accessLog());
  // The nginx log format writes the user agent, Accept and Cache-Control values in brackets, and
  // the line must show all three.
  EXPECT_NE(log.find("GET /gateway/headers.zip ua=[Update 1.0] accept=[*/*] cache=[no-cache]"),
            std::string::npos)
      << log;
}

TEST_F(DownloadArchiveTest, DeletesTheOldFileBeforeWritingANewOne) {
  const auto local = client_ / "update.zip";
  const auto otherName = client_ / "earlier-link";
  WriteFile(local, "earlier archive");
  // A hard link shares the old file's data. Had the download written into the existing file,
  // otherName would change too, so its unchanged content shows a new file was put at local.
  fs::create_hard_link(local, otherName);
  ASSERT_EQ(DownloadArchive(Serve("fresh.zip", "fresh"), local), 1);
  EXPECT_EQ(ReadFile(local), "fresh");
  EXPECT_EQ(ReadFile(otherName), "earlier archive") << "written into the old file, not a new one";
}

TEST_F(DownloadArchiveTest, RemovesWhatAnInterruptedFetchLeftBehind) {
  // Part files follow the pattern .<name>.part-<n>-<n>. Only the leftover for update.zip may be
  // removed; the one for manage.zip must stay.
  WriteFile(client_ / ".update.zip.part-12345-0", "half an archive");
  WriteFile(client_ / ".manage.zip.part-12345-0", "another archive's");
  ASSERT_EQ(DownloadArchive(Serve("whole.zip", "whole"), client_ / "update.zip"), 1);
  std::vector<std::string> left = EntriesIn(client_.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".manage.zip.part-12345-0", "update.zip"}));
}

TEST_F(DownloadArchiveTest, ALinkAtTheLocalNameIsReplacedNotFollowed) {
  test::TempDir elsewhere;
  const auto victim = elsewhere / "victim";
  WriteFile(victim, "keep");
  const auto local = client_ / "update.zip";
  // local starts as a symlink to a file outside the client directory.
  fs::create_symlink(victim, local);
  ASSERT_EQ(DownloadArchive(Serve("linked.zip", "archive"), local), 1);
  EXPECT_FALSE(fs::is_symlink(local));
  EXPECT_EQ(ReadFile(local), "archive");
  EXPECT_EQ(ReadFile(victim), "keep");
  // The new file has no group or other write permission, whatever the link pointed at.
  EXPECT_EQ(fs::status(local).permissions() & (fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
}

TEST_F(DownloadArchiveTest, FailsWhenTheLocalFileCannotBeCreated) {
  // The missing parent directory is not created, so there is nowhere to write and the result is 0.
  EXPECT_EQ(DownloadArchive(Serve("fine.zip", "fine"), client_ / "missing" / "update.zip"), 0);
}

TEST(ArchiveUrlTest, PutsTheArchiveUnderGateway) {
  EXPECT_EQ(ArchiveUrl("http://host", "update.zip"), "http://host/gateway/update.zip");
}

}  // namespace
}  // namespace yarro
