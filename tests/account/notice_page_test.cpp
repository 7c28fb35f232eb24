// SPDX-License-Identifier: MIT
// The notice pane's page: the portal's notice page when the portal answers,
// the local page beside the client when it cannot be reached, nothing on
// other failures. Portals are real sockets on 127.0.0.1 (nginx for one that
// answers).
#include "account/notice_page.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/client_directory.h"
#include "tests/support/scoped_env.h"
#include "tests/support/file_contents.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

// A TCP socket listening on 127.0.0.1 that never accepts: the kernel
// completes the connection, the request goes out, and no answer ever comes.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  virtual ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::uint16_t port() const { return port_; }

 protected:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Accepts one connection, takes the request and answers a line that is not
// HTTP, then closes.
class NotHttpListener : public SilentListener {
 public:
  NotHttpListener() {
    thread_ = std::thread([this] {
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 20000) <= 0) return;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      pollfd request{client, POLLIN, 0};
      char buffer[1024];
      if (::poll(&request, 1, 5000) > 0) (void)!::read(client, buffer, sizeof buffer);
      const char reply[] = "SSH-2.0-not-a-web-server\r\n";
      (void)!::write(client, reply, sizeof reply - 1);
      ::close(client);
    });
  }
  ~NotHttpListener() override { thread_.join(); }

 private:
  std::thread thread_;
};

enum class Portal { kServesPage, kNotFound, kNothingListening, kNeverAnswers, kNameNotResolved, kNotHttp };
enum class Page { kPortal, kLocal, kNone };

struct NoticeRow {
  const char* name;
  Portal portal;
  bool online;
  Page page;
};

void PrintTo(const NoticeRow& row, std::ostream* os) { *os << row.name; }

class NoticePageTest : public ::testing::TestWithParam<NoticeRow> {
 protected:
  test::TempDir root_;
  test::ScopedEnv env_;
};

TEST_P(NoticePageTest, ChoosesThePage) {
  const NoticeRow& row = GetParam();
  if (row.portal == Portal::kServesPage) {
    test::WriteFile(root_ / "gateway/login_right.htm", "<html><body>notice</body></html>");
  }
  std::unique_ptr<test::NginxServer> nginx;
  std::unique_ptr<SilentListener> listener;
  std::string base;
  switch (row.portal) {
    case Portal::kServesPage:
    case Portal::kNotFound:
      nginx = std::make_unique<test::NginxServer>(root_.path());
      ASSERT_TRUE(nginx->started());
      base = nginx->baseUrl();
      break;
    case Portal::kNothingListening:
      base = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
      break;
    case Portal::kNeverAnswers:
      listener = std::make_unique<SilentListener>();
      base = "http://127.0.0.1:" + std::to_string(listener->port());
      break;
    case Portal::kNotHttp:
      listener = std::make_unique<NotHttpListener>();
      base = "http://127.0.0.1:" + std::to_string(listener->port());
      break;
    case Portal::kNameNotResolved:
      base = "http://portal.yarro-netbar.invalid";
      break;
  }
  env_.Set("YARRO_PORTAL_URL", base);
  env_.Set("YARRO_ONLINE", row.online ? "1" : "0");

  const QUrl page = ChooseNoticePage();

  switch (row.page) {
    case Page::kPortal:
      EXPECT_EQ(page, QUrl(QString::fromStdString(base + "/gateway/login_right.htm")));
      break;
    case Page::kLocal:
      EXPECT_EQ(page, QUrl::fromLocalFile(QString::fromStdString(ClientDirectory() + "/login_warn.htm")));
      break;
    case Page::kNone:
      EXPECT_TRUE(page.isEmpty()) << page.toString().toStdString();
      break;
  }
  if (nginx) {
    if (row.online) {
      // nginx logs a request once it has finished with it, which may be a
      // moment after the probe went away.
      test::PollUntil([&] { return !test::ReadFile(nginx->accessLog()).empty(); });
      // One GET, with the client's user agent, asking past any cache.
      EXPECT_EQ(test::ReadFile(nginx->accessLog()),
                "GET /gateway/login_right.htm ua=[netbar gate] accept=[*/*] cache=[no-cache]\n");
    } else {
      EXPECT_EQ(test::ReadFile(nginx->accessLog()), "");  // offline: the portal is not asked at all
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Portals, NoticePageTest,
    ::testing::Values(NoticeRow{"PortalServesThePage", Portal::kServesPage, true, Page::kPortal},
                      NoticeRow{"AnyHttpAnswerCounts", Portal::kNotFound, true, Page::kPortal},
                      NoticeRow{"OfflineTakesTheLocalPage", Portal::kServesPage, false, Page::kLocal},
                      NoticeRow{"NothingListening", Portal::kNothingListening, true, Page::kLocal},
                      NoticeRow{"NoAnswerInTime", Portal::kNeverAnswers, true, Page::kLocal},
                      NoticeRow{"NameNotResolved", Portal::kNameNotResolved, true, Page::kLocal},
                      NoticeRow{"NotHttpGivesNoPage", Portal::kNotHttp, true, Page::kNone}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NoticePageProbeTest, FailuresCarryTheirInternetErrorNumbers) {
  EXPECT_EQ(ProbePortalAddress("http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/"),
            kErrorCannotConnect);
  EXPECT_EQ(ProbePortalAddress("http://portal.yarro-netbar.invalid/"), kErrorNameNotResolved);
}

}  // namespace
}  // namespace yarro
